// One physics step of a scene of about 100 boxes in its steady state: dynamic boxes resting on
// fixed cubes, pieces falling off the edge and thrown back up, triggers crossed by a runner that
// the game moves each step. Time per step and heap allocations per step, ours and Bullet's; the
// same step with the game's four ground rays, beside Bullet alone stepping the same bodies and
// casting the same rays (the floor: what the service adds is the difference).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/bullet_memory.h"
#include "platform/engine.h"

namespace {

// Blocks Bullet took from the system heap (its allocator keeps freed blocks for reuse).
long long BulletAllocations() { return static_cast<long long>(sb::BulletSystemAllocations()); }

constexpr float kDt = 0.02f;
constexpr int kGround = 8;
constexpr int kPieces = 9;

// Runs along x over the cubes at a fixed height and wraps round, as the game moves its character.
class Runner : public sb::Component {
protected:
    void OnPhysicsStep() override {
        sb::Vector3 p = transform().position() + sb::Vector3{8 * kDt, 0, 0};
        if (p.x > 10) p.x = -2;
        transform().SetPosition(p);
    }
};

// Throws a piece that fell off the world back up, as effect pieces come back from a pool.
class Recycler : public sb::Component {
public:
    sb::Vector3 start;

protected:
    void OnPhysicsStep() override {
        if (transform().position().y > -5) return;
        transform().SetPosition(start);
        auto* rb = GetComponent<sb::Rigidbody>();
        rb->SetVelocity({1, 2, 0});
        rb->AddTorque({0, 100, 200});
    }
};

class Counter : public sb::Component {
public:
    int touches = 0;

protected:
    void OnTriggerContact(const sb::Contact&) override { ++touches; }
    void OnContact(const sb::Contact&) override { ++touches; }
};

struct Scene {
    sb::World world;
    Counter* counter = nullptr;
    int colliders = 0;

    Scene() {
        world.time().fixedDeltaTime = kDt;
        auto box = [&](sb::Vector3 pos, sb::Vector3 size, int layer) -> sb::GameObject& {
            sb::GameObject& g = world.CreateObject("Box");
            g.transform().SetPosition(pos);
            g.SetLayer(layer);
            g.AddComponent<sb::BoxCollider>().SetSize(size);
            ++colliders;
            return g;
        };
        // 25 fixed cubes, 2 wide, side by side.
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z) box({2.0f * float(x), 0, 2.0f * float(z)}, {2, 2, 2}, kGround);
        // 50 boxes resting on them, two per cube.
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z)
                for (int k = 0; k < 2; ++k) {
                    sb::GameObject& g =
                        box({2.0f * float(x) - 0.5f + float(k), 1.25f, 2.0f * float(z)}, {0.5f, 0.5f, 0.5f}, kPieces);
                    g.AddComponent<sb::Rigidbody>();
                }
        // 15 pieces falling off the edge and thrown back.
        for (int i = 0; i < 15; ++i) {
            const sb::Vector3 start{-4.0f - float(i % 3), 2.0f + float(i), 2.0f * float(i % 5)};
            sb::GameObject& g = box(start, {0.4f, 0.4f, 0.4f}, kPieces);
            g.AddComponent<sb::Rigidbody>();
            g.AddComponent<Recycler>().start = start;
        }
        // 10 triggers (gems) above the cubes, and the runner crossing them.
        for (int i = 0; i < 10; ++i)
            box({float(i), 1.5f, 11.0f}, {0.5f, 0.5f, 0.5f}, 10).GetComponent<sb::BoxCollider>()->SetTrigger(true);
        sb::GameObject& runner = box({-2, 1.5f, 11.0f}, {1, 1, 1}, 11);
        auto& rb = runner.AddComponent<sb::Rigidbody>();
        rb.SetUseGravity(false);
        rb.SetConstraints(sb::RigidbodyConstraints::FreezeAll);
        runner.AddComponent<Runner>();
        counter = &runner.AddComponent<Counter>();
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Scene scene;
    sb::World& world = scene.world;
    // Warm up: pieces settle, the falling ones go round a few times, every buffer has grown.
    for (int i = 0; i < 600; ++i) world.Frame(kDt);
    const long long before = sb::bench::Allocations();
    const long long btBefore = BulletAllocations();
    const int touchesBefore = scene.counter->touches;
    long long steps = 0;
    for (auto _ : state) {
        world.Frame(kDt);  // exactly one physics step per frame
        ++steps;
    }
    const double n = static_cast<double>(steps);
    state.counters["colliders"] = scene.colliders;
    state.counters["allocs_per_step"] = static_cast<double>(sb::bench::Allocations() - before) / n;
    state.counters["bullet_allocs_per_step"] = static_cast<double>(BulletAllocations() - btBefore) / n;
    state.counters["runner_touches_per_step"] = static_cast<double>(scene.counter->touches - touchesBefore) / n;
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// A pooled effect piece (body and box) returned and taken again every step, and a pooled cube
// (fixed box) the same: what leaving and rejoining the simulation costs.
void BM_PooledPieceCycle(benchmark::State& state) {
    Scene scene;
    sb::World& world = scene.world;
    sb::GameObject& piece = world.CreateObject("Piece");
    piece.transform().SetPosition({4, 3, 4});
    piece.AddComponent<sb::Rigidbody>();
    piece.AddComponent<sb::BoxCollider>().SetSize({0.3f, 0.3f, 0.3f});
    sb::GameObject& cube = world.CreateObject("Cube");
    cube.transform().SetPosition({20, 0, 0});
    cube.AddComponent<sb::BoxCollider>().SetSize({2, 2, 2});
    auto cycle = [&] {
        piece.SetActive(false);
        cube.SetActive(false);
        piece.SetActive(true);
        cube.SetActive(true);
        piece.transform().SetPosition({4, 3, 4});
        world.Frame(kDt);
    };
    for (int i = 0; i < 50; ++i) cycle();
    const long long before = sb::bench::Allocations();
    const long long btBefore = BulletAllocations();
    long long cycles = 0;
    for (auto _ : state) {
        cycle();
        ++cycles;
    }
    const double n = static_cast<double>(cycles);
    state.counters["allocs_per_cycle"] = static_cast<double>(sb::bench::Allocations() - before) / n;
    state.counters["bullet_allocs_per_cycle"] = static_cast<double>(BulletAllocations() - btBefore) / n;
}
BENCHMARK(BM_PooledPieceCycle)->Unit(benchmark::kMicrosecond);

// A ground test as the game makes it every step: four short rays down with a layer mask.
void BM_GroundRays(benchmark::State& state) {
    Scene scene;
    sb::World& world = scene.world;
    for (int i = 0; i < 100; ++i) world.Frame(kDt);
    const long long before = sb::bench::Allocations();
    long long rays = 0;
    int hits = 0;
    for (auto _ : state) {
        const sb::Vector3 p{4.3f, 1.5f, 4.1f};
        const sb::Vector3 starts[] = {p - sb::Vector3{0.5f, 0, 0}, p + sb::Vector3{0.5f, 0, 0},
                                      p - sb::Vector3{0, 0, 0.5f}, p + sb::Vector3{0, 0, 0.5f}};
        for (const sb::Vector3& s : starts)
            hits += world.physics().Raycast(s, {0, -1, 0}, 0.6f, sb::LayerBit(kGround)) ? 1 : 0;
        rays += 4;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["allocs_per_ray"] =
        static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(rays);
    state.SetItemsProcessed(rays);
}
BENCHMARK(BM_GroundRays);

// The step and the ground rays as the game makes them: four short rays down from the runner's
// sides with the ground's layer mask, after the step.
void BM_StepWithGroundRays(benchmark::State& state) {
    Scene scene;
    sb::World& world = scene.world;
    for (int i = 0; i < 600; ++i) world.Frame(kDt);
    sb::Transform& runner = scene.counter->transform();
    int hits = 0;
    for (auto _ : state) {
        world.Frame(kDt);
        const sb::Vector3 p = runner.position() + sb::Vector3{0, 0, -7.0f};
        const sb::Vector3 starts[] = {p - sb::Vector3{0.5f, 0, 0}, p + sb::Vector3{0.5f, 0, 0},
                                      p - sb::Vector3{0, 0, 0.5f}, p + sb::Vector3{0, 0, 0.5f}};
        for (const sb::Vector3& s : starts)
            hits += world.physics().Raycast(s, {0, -1, 0}, 0.6f, sb::LayerBit(kGround)) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
}

// The same bodies straight in Bullet: fixed cubes and triggers asleep (as the engine keeps them),
// resting and falling boxes, the moved runner; pieces that fell are thrown back as the recycler
// does; the same four rays.
struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::pair<btRigidBody*, btVector3>> recycled;
    btCollisionObject* runner = nullptr;

    btBoxShape* Shape(btVector3 half) {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        return shapes.back().get();
    }
    btCollisionObject* Fixed(btVector3 pos, btVector3 size, int group, bool response) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(Shape(size * 0.5f));
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        if (!response) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addCollisionObject(o.get(), group, -1);
        // Asleep, as the engine keeps its fixed colliders: Bullet then skips their bounds and
        // their pairs with one another each step.
        o->forceActivationState(ISLAND_SLEEPING);
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    btRigidBody* Body(btVector3 pos, btVector3 size) {
        btBoxShape* shape = Shape(size * 0.5f);
        btVector3 inertia;
        shape->calculateLocalInertia(1, inertia);
        auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, shape, inertia));
        b->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        b->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(b.get(), 2, -1);
        btRigidBody* raw = b.get();
        objects.push_back(std::move(b));
        return raw;
    }
    BulletScene() {
        world.setGravity({0, -9.81f, 0});
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z) Fixed({2.0f * float(x), 0, 2.0f * float(z)}, {2, 2, 2}, 1, true);
        for (int x = 0; x < 5; ++x)
            for (int z = 0; z < 5; ++z)
                for (int k = 0; k < 2; ++k)
                    Body({2.0f * float(x) - 0.5f + float(k), 1.25f, 2.0f * float(z)}, {0.5f, 0.5f, 0.5f});
        for (int i = 0; i < 15; ++i) {
            const btVector3 start{-4.0f - float(i % 3), 2.0f + float(i), 2.0f * float(i % 5)};
            recycled.push_back({Body(start, {0.4f, 0.4f, 0.4f}), start});
        }
        for (int i = 0; i < 10; ++i) Fixed({float(i), 1.5f, 11.0f}, {0.5f, 0.5f, 0.5f}, 4, false);
        runner = Fixed({-2, 1.5f, 11.0f}, {1, 1, 1}, 8, false);
        runner->setCollisionFlags(runner->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        runner->forceActivationState(DISABLE_DEACTIVATION);
    }
    int Step() {
        btTransform t = runner->getWorldTransform();
        btVector3 p = t.getOrigin() + btVector3(8 * kDt, 0, 0);
        if (p.x() > 10) p.setX(-2);
        t.setOrigin(p);
        runner->setWorldTransform(t);
        for (auto& [b, start] : recycled) {
            if (b->getWorldTransform().getOrigin().y() > -5) continue;
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), start));
            b->setLinearVelocity({1, 2, 0});
            b->applyTorqueImpulse({0, 100 * kDt, 200 * kDt});
        }
        world.stepSimulation(kDt, 0, kDt);
        const btVector3 r = p + btVector3(0, 0, -7.0f);
        const btVector3 starts[] = {r - btVector3(0.5f, 0, 0), r + btVector3(0.5f, 0, 0), r - btVector3(0, 0, 0.5f),
                                    r + btVector3(0, 0, 0.5f)};
        int hits = 0;
        for (const btVector3& s : starts) {
            btCollisionWorld::ClosestRayResultCallback cb(s, s - btVector3(0, 0.6f, 0));
            cb.m_collisionFilterGroup = 16;
            cb.m_collisionFilterMask = 1;
            world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
            hits += cb.hasHit() ? 1 : 0;
        }
        return hits;
    }
};

void BM_BulletAloneWithGroundRays(benchmark::State& state) {
    BulletScene scene;
    for (int i = 0; i < 600; ++i) scene.Step();
    int hits = 0;
    for (auto _ : state) hits += scene.Step();
    benchmark::DoNotOptimize(hits);
}

BENCHMARK(BM_StepWithGroundRays)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BulletAloneWithGroundRays)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
