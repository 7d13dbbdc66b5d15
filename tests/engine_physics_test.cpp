// The physics service as the run uses it: gravity and constraints, bodies moved by the game,
// raycasts with layer masks, solid and trigger touches with their begin and end hooks, colliders
// that follow their transforms, the layer matrix, paused time and render interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using sb::BoxCollider;
using sb::Component;
using sb::Contact;
using sb::GameObject;
using sb::Quaternion;
using sb::Rigidbody;
using sb::RigidbodyConstraints;
using sb::Vector3;
using sb::World;

constexpr float kDt = 0.02f;
constexpr int kGround = 8;
constexpr int kPlayer = 9;
constexpr int kPickups = 10;

// Writes every contact hook it gets as "<hook>:<other's tag>".
class ContactLog : public Component {
public:
    std::vector<std::string> lines;
    // When set, the object deactivates itself when a touch with an object of this tag begins.
    std::string dieOn;

protected:
    void OnContact(const Contact& c) override {
        lines.push_back("contact:" + c.tag());
        if (!dieOn.empty() && c.tag() == dieOn) gameObject().SetActive(false);
    }
    void OnContactEnd(const Contact& c) override { lines.push_back("contactEnd:" + c.tag()); }
    void OnTriggerContact(const Contact& c) override {
        lines.push_back("trigger:" + c.tag());
        if (!dieOn.empty() && c.tag() == dieOn) gameObject().SetActive(false);
    }
    void OnTriggerContactEnd(const Contact& c) override { lines.push_back("triggerEnd:" + c.tag()); }
};

// Moves its object along `velocity` every physics step, as the game moves its character.
class Mover : public Component {
public:
    Vector3 velocity;

protected:
    void OnPhysicsStep() override { transform().Translate(velocity * world().time().deltaTime, sb::Space::World); }
};

struct PhysicsTest : ::testing::Test {
    World world;
    PhysicsTest() { world.time().fixedDeltaTime = kDt; }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }

    GameObject& Box(const char* name, Vector3 pos, Vector3 size = Vector3::One(), int layer = kGround) {
        GameObject& g = world.CreateObject(name);
        g.transform().SetPosition(pos);
        g.SetLayer(layer);
        g.SetTag(name);
        g.AddComponent<BoxCollider>().SetSize(size);
        return g;
    }

    GameObject& Body(const char* name, Vector3 pos, Vector3 size = Vector3::One(), int layer = kPlayer) {
        GameObject& g = world.CreateObject(name);
        g.transform().SetPosition(pos);
        g.SetLayer(layer);
        g.SetTag(name);
        g.AddComponent<Rigidbody>();
        g.AddComponent<BoxCollider>().SetSize(size);
        return g;
    }

    bool Ray(Vector3 origin, Vector3 dir, float dist, uint32_t mask, sb::RaycastHit* hit = nullptr) {
        return world.physics().Raycast(origin, dir, dist, mask, hit);
    }
};

// ---------------------------------------------------------------------------------------------
// Gravity, constraints, forces

TEST_F(PhysicsTest, FallDistanceFollowsGravityStepByStep) {
    struct Case {
        Vector3 gravity;
        bool useGravity;
        int steps;
        bool kinematic;
    };
    const Case cases[] = {{{0, -9.81f, 0}, true, 25, false},
                          {{0, -20, 0}, true, 10, false},
                          {{0, -9.81f, 0}, false, 25, false},
                          {{0, -9.81f, 0}, true, 25, true}};
    for (const Case& c : cases) {
        World w;
        w.time().fixedDeltaTime = kDt;
        w.physics().SetGravity(c.gravity);
        GameObject& g = w.CreateObject("Falling");
        g.transform().SetPosition({0, 100, 0});
        auto& rb = g.AddComponent<Rigidbody>();
        rb.SetUseGravity(c.useGravity);
        rb.SetKinematic(c.kinematic);
        g.AddComponent<BoxCollider>();
        for (int i = 0; i < c.steps; ++i) w.Frame(kDt);
        // Velocity first, then position: after n steps the drop is g dt^2 n (n + 1) / 2.
        const float n = float(c.steps);
        const bool falls = c.useGravity && !c.kinematic;
        const float drop = falls ? -c.gravity.y * kDt * kDt * n * (n + 1) / 2 : 0.0f;
        EXPECT_NEAR(g.transform().position().y, 100 - drop, 1e-3f) << c.steps << " steps, gravity " << c.gravity.y;
        EXPECT_NEAR(rb.velocity().y, falls ? c.gravity.y * kDt * n : 0, 1e-3f);
    }
    EXPECT_EQ(world.physics().gravity(), Vector3(0, -9.81f, 0));
}

TEST_F(PhysicsTest, FrozenAxesKeepTheirValuesExactly) {
    struct Case {
        RigidbodyConstraints constraints;
        bool keepX, keepY, keepZ, keepRotation;
    };
    using C = RigidbodyConstraints;
    const Case cases[] = {
        {C::FreezePositionX | C::FreezePositionZ | C::FreezeRotation, true, false, true, true},
        {C::FreezePositionY, false, true, false, false},
        {C::FreezeAll, true, true, true, true},
        {C::None, false, false, false, false},
    };
    for (const Case& c : cases) {
        World w;
        w.time().fixedDeltaTime = kDt;
        GameObject& g = w.CreateObject("Piece");
        g.transform().SetPosition({1.25f, 5, -3.5f});
        auto& rb = g.AddComponent<Rigidbody>();
        g.AddComponent<BoxCollider>();
        rb.SetConstraints(c.constraints);
        rb.SetVelocity({3, 4, -2});
        rb.SetAngularVelocity({1, 2, 3});
        rb.AddTorque({0, 100, 200});
        for (int i = 0; i < 20; ++i) w.Frame(kDt);
        const Vector3 p = g.transform().position();
        const Quaternion q = g.transform().rotation();
        const uint32_t flags = uint32_t(c.constraints);
        EXPECT_EQ(c.keepX, p.x == 1.25f) << flags;
        EXPECT_EQ(c.keepY, p.y == 5.0f) << flags;
        EXPECT_EQ(c.keepZ, p.z == -3.5f) << flags;
        EXPECT_EQ(c.keepRotation, Quaternion::Angle(q, Quaternion::Identity()) < 1e-3f) << flags;
        if (c.keepX) {
            EXPECT_EQ(rb.velocity().x, 0.0f) << flags;
        }
    }
}

TEST_F(PhysicsTest, ForceModesChangeTheVelocityByTheirRules) {
    struct Case {
        sb::ForceMode mode;
        float expectedVx;  // mass 2, one step of 0.02 s, push of 10 along x
    };
    const Case cases[] = {{sb::ForceMode::Force, 10 / 2.0f * kDt},
                          {sb::ForceMode::Acceleration, 10 * kDt},
                          {sb::ForceMode::Impulse, 10 / 2.0f},
                          {sb::ForceMode::VelocityChange, 10}};
    for (const Case& c : cases) {
        World w;
        w.time().fixedDeltaTime = kDt;
        GameObject& g = w.CreateObject("Pushed");
        auto& rb = g.AddComponent<Rigidbody>();
        g.AddComponent<BoxCollider>();
        rb.SetMass(2);
        rb.SetUseGravity(false);
        rb.AddForce({10, 0, 0}, c.mode);
        w.Frame(kDt);
        EXPECT_NEAR(rb.velocity().x, c.expectedVx, 1e-4f) << int(c.mode);
        w.Frame(kDt);  // a force acts over one step only
        EXPECT_NEAR(rb.velocity().x, c.expectedVx, 1e-4f) << int(c.mode);
    }
}

TEST_F(PhysicsTest, TorqueSpinsAPieceUpToTheAngularLimit) {
    GameObject& g = Body("Piece", {0, 10, 0});
    auto& rb = *g.GetComponent<Rigidbody>();
    rb.AddTorque({0, 100, 200});
    Steps(1);
    const Vector3 w = rb.angularVelocity();
    EXPECT_GT(w.Length(), 1.0f);
    EXPECT_LE(w.Length(), rb.maxAngularVelocity() + 1e-3f);
    EXPECT_GT(w.z, w.y);  // the larger torque axis turns faster
    Steps(5);
    EXPECT_GT(Quaternion::Angle(g.transform().rotation(), Quaternion::Identity()), 1.0f);
}

TEST_F(PhysicsTest, ABoxDroppedOnACubeComesToRestOnItsTop) {
    Box("Cube", {0, 0, 0}, {2, 2, 2});
    GameObject& piece = Body("Piece", {0.3f, 3, -0.2f}, {0.5f, 0.5f, 0.5f});
    Steps(150);
    EXPECT_NEAR(piece.transform().position().y, 1.25f, 0.02f);
    EXPECT_NEAR(piece.GetComponent<Rigidbody>()->velocity().Length(), 0, 0.05f);
}

// The character is moved by the game each step (x and z frozen), falls by gravity off the end of
// a cube and must land on the next cube, 5 units on and 1.5 lower, well inside the air limit.
TEST_F(PhysicsTest, ARunnerMovedEachStepCrossesAStepDownGapByFalling) {
    Box("Ground", {0, 0, 0}, {2, 2, 2});
    for (int i = 0; i < 4; ++i) Box("Ground", {0, -1.5f, 7.0f + 2.0f * float(i)}, {2, 2, 2});
    GameObject& runner = Body("Player", {0, 1.5f, 0});
    runner.GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezePositionX |
                                                     RigidbodyConstraints::FreezePositionZ |
                                                     RigidbodyConstraints::FreezeRotation);
    runner.AddComponent<Mover>().velocity = {0, 0, 8};
    auto onGround = [&] {
        const Vector3 p = runner.transform().position();
        const Vector3 starts[] = {p - Vector3{0.5f, 0, 0}, p + Vector3{0.5f, 0, 0}, p - Vector3{0, 0, 0.5f},
                                  p + Vector3{0, 0, 0.5f}};
        for (Vector3 s : starts)
            if (Ray(s, {0, -1, 0}, 0.6f, sb::LayerBit(kGround))) return true;
        return false;
    };
    float air = 0, longestAir = 0;
    bool landed = false;
    for (int i = 0; i < 75 && !landed; ++i) {
        Steps(1);
        if (onGround()) {
            landed = air > 0;
            if (landed) longestAir = air;
        } else {
            air += kDt;
        }
    }
    ASSERT_TRUE(landed);
    EXPECT_GT(longestAir, 0.2f);
    EXPECT_LT(longestAir, 1.5f);
    Steps(5);
    EXPECT_NEAR(runner.transform().position().y, 0.0f, 0.005f);  // standing on the lower cubes
    EXPECT_EQ(runner.transform().position().x, 0.0f);
}

// A continue puts the character back half inside a track cube, still carrying the fall that
// killed it: it is pushed up onto the cube, not through it.
TEST_F(PhysicsTest, ABodyPutBackHalfInsideACubeWithAFallingVelocityEndsOnTop) {
    Box("Ground", {0, 0, 0}, {2, 2, 2});
    GameObject& runner = Body("Player", {0, -30, 0}, {0.8f, 1, 0.8f});
    auto& rb = *runner.GetComponent<Rigidbody>();
    rb.SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                      RigidbodyConstraints::FreezeRotation);
    rb.SetVelocity({0, -15, 0});
    runner.SetActive(false);
    runner.transform().SetPosition({0, 1, 0});
    runner.SetActive(true);
    Steps(25);
    EXPECT_NEAR(runner.transform().position().y, 1.5f, 0.01f);
    EXPECT_NEAR(rb.velocity().y, 0.0f, 0.05f);
}

// Built as the templates build it (collider first, body second), the character runs over a row of
// cubes that touch face to face: no bump at the seams, no sinking, always on the ground.
TEST_F(PhysicsTest, ARunnerGlidesOverTheSeamsOfAdjacentCubes) {
    for (int i = 0; i < 12; ++i) Box("Ground", {2.0f * float(i), 0, 0}, {2, 2, 2});
    GameObject& runner = world.CreateObject("Player");
    runner.transform().SetPosition({0, 1.5f, 0});
    runner.SetLayer(kPlayer);
    auto& box = runner.AddComponent<BoxCollider>();
    auto& rb = runner.AddComponent<Rigidbody>();
    EXPECT_EQ(box.attachedRigidbody(), &rb);
    rb.SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                      RigidbodyConstraints::FreezeRotation);
    runner.AddComponent<Mover>().velocity = {8, 0, 0};
    float lowest = 10, highest = -10;
    for (int i = 0; i < 120; ++i) {  // 19.2 units, across nine seams
        Steps(1);
        const Vector3 p = runner.transform().position();
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
        EXPECT_TRUE(Ray(p, {0, -1, 0}, 0.6f, sb::LayerBit(kGround))) << "step " << i;
    }
    EXPECT_NEAR(lowest, 1.5f, 0.01f);
    EXPECT_NEAR(highest, 1.5f, 0.01f);
}

// ---------------------------------------------------------------------------------------------
// Raycasts

TEST_F(PhysicsTest, RaycastsHonourMasksDistancesAndStartingInside) {
    Box("Ground", {0, 0, 0}, {2, 2, 2}, kGround);        // top at y = 1
    Box("Gem", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, kPickups)  // spans y 2.75 .. 3.25
        .GetComponent<BoxCollider>()
        ->SetTrigger(true);
    Box("Deep", {0, -5, 0}, {2, 2, 2}, kGround);  // top at y = -4
    struct Case {
        const char* what;
        Vector3 origin;
        float dist;
        uint32_t mask;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {"ground below", {0, 1.5f, 0}, 0.6f, sb::LayerBit(kGround), "Ground", 0.5f},
        {"too short", {0, 1.5f, 0}, 0.4f, sb::LayerBit(kGround), nullptr, 0},
        {"other layer only", {0, 1.5f, 0}, 10, sb::LayerBit(kPlayer), nullptr, 0},
        {"beside the cube", {1.2f, 1.5f, 0}, 10, sb::LayerBit(kGround), nullptr, 0},
        {"edge point still over it", {0.99f, 1.5f, 0.99f}, 0.6f, sb::LayerBit(kGround), "Ground", 0.5f},
        {"starting inside skips it", {0, 0.5f, 0}, 10, sb::LayerBit(kGround), "Deep", 4.5f},
        {"trigger is hit", {0, 5, 0}, 10, sb::kAllLayers, "Gem", 1.75f},
        {"trigger masked out", {0, 5, 0}, 10, sb::LayerBit(kGround), "Ground", 4.0f},
    };
    for (const Case& c : cases) {
        sb::RaycastHit hit;
        const bool got = Ray(c.origin, {0, -1, 0}, c.dist, c.mask, &hit);
        ASSERT_EQ(got, c.expected != nullptr) << c.what;
        if (!got) continue;
        EXPECT_EQ(hit.gameObject->name(), c.expected) << c.what;
        EXPECT_EQ(hit.collider, hit.gameObject->GetComponent<BoxCollider>()) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.what;
        EXPECT_NEAR(hit.point.y, c.origin.y - c.distance, 1e-4f) << c.what;
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f) << c.what;
    }
    EXPECT_FALSE(Ray({0, 5, 0}, {0, 0, 0}, 10, sb::kAllLayers));
}

// A ray that asks only whether it hits answers as one asking for the nearest hit does, over boxes
// turned, stretched, flattened to nothing, under a body (its compound and a trigger on a child),
// on other layers and far from the origin, for rays from every side, grazing and stopping short.
TEST_F(PhysicsTest, AYesOrNoRayAgreesWithTheNearestHitRay) {
    const Vector3 bases[] = {{0, 0, 0}, {4000, -30, -2500}};
    for (const Vector3 at : bases) {
        World w;
        w.time().fixedDeltaTime = kDt;
        auto box = [&](Vector3 pos, Vector3 size, Vector3 euler, int layer) -> GameObject& {
            GameObject& g = w.CreateObject("Box");
            g.transform().SetPosition(at + pos);
            g.transform().SetEulerAngles(euler);
            g.SetLayer(layer);
            g.AddComponent<BoxCollider>().SetSize(size);
            return g;
        };
        box({0, 0, 0}, {2, 2, 2}, {}, kGround);
        box({3, 0.5f, 0}, {0.2f, 6, 0.2f}, {0, 0, 40}, kGround);
        box({-3, 1, 2}, {5, 0.1f, 1}, {30, 60, 10}, kGround);
        box({0, 3, -3}, {2, 0, 2}, {}, kGround);  // flattened: no hits
        box({-1, -2, -2}, {1, 1, 1}, {0, 45, 0}, kPickups);
        GameObject& body = w.CreateObject("Body");
        body.transform().SetPosition(at + Vector3{2, 2, 2});
        body.SetLayer(kGround);
        body.AddComponent<Rigidbody>().SetKinematic(true);
        body.AddComponent<BoxCollider>().SetSize({1, 1, 1});
        GameObject& child = w.CreateObject("Child", &body.transform());
        child.transform().SetLocalPosition({0, 1.2f, 0});
        child.SetLayer(kGround);
        child.AddComponent<BoxCollider>().SetSize({0.6f, 0.6f, 0.6f});
        GameObject& sensor = w.CreateObject("Sensor", &body.transform());
        sensor.transform().SetLocalPosition({1.5f, 0, 0});
        sensor.SetLayer(kGround);
        auto& trigger = sensor.AddComponent<BoxCollider>();
        trigger.SetSize({0.8f, 0.8f, 0.8f});
        trigger.SetTrigger(true);
        w.Frame(kDt);
        uint32_t seed = 12345;
        auto unit = [&] {  // [-1, 1)
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        };
        const uint32_t masks[] = {sb::LayerBit(kGround), sb::LayerBit(kPickups), sb::kAllLayers};
        int hits = 0, misses = 0;
        for (int i = 0; i < 3000; ++i) {
            const Vector3 origin = at + Vector3{unit() * 6, unit() * 6, unit() * 6};
            // Aimed near a box's middle or anywhere, so both hits and near misses are common.
            const Vector3 aim =
                i % 2 ? at + Vector3{unit() * 3, unit() * 3, unit() * 3} : origin + Vector3{unit(), unit(), unit()};
            const float dist = (unit() + 1.0f) * 8;
            const uint32_t mask = masks[i % 3];
            sb::RaycastHit hit;
            const bool nearest = w.physics().Raycast(origin, aim - origin, dist, mask, &hit);
            ASSERT_EQ(w.physics().Raycast(origin, aim - origin, dist, mask), nearest)
                << "ray " << i << " from " << origin.x << "," << origin.y << "," << origin.z;
            ++(nearest ? hits : misses);
        }
        EXPECT_GT(hits, 150);
        EXPECT_GT(misses, 300);
    }
}

TEST_F(PhysicsTest, ACubeMovedByItsTransformIsHitWhereItStands) {
    GameObject& cube = Box("Cube", {0, 0, 0}, {2, 2, 2});
    const uint32_t mask = sb::LayerBit(kGround);
    EXPECT_TRUE(Ray({0, 5, 0}, {0, -1, 0}, 10, mask));
    // As a tween moves it: between frames, outside any physics step.
    cube.transform().SetPosition({10, -1, 0});
    EXPECT_FALSE(Ray({0, 5, 0}, {0, -1, 0}, 10, mask));
    sb::RaycastHit hit;
    ASSERT_TRUE(Ray({10, 5, 0}, {0, -1, 0}, 10, mask, &hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // Shrunk to nothing, it is gone for rays; grown back, it is there again.
    cube.transform().SetLocalScale({0, 0, 0});
    EXPECT_FALSE(Ray({10, 5, 0}, {0, -1, 0}, 10, mask));
    cube.transform().SetLocalScale({2, 2, 2});
    ASSERT_TRUE(Ray({10, 5, 0}, {0, -1, 0}, 10, mask, &hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    // A body stands on it where it now is.
    GameObject& piece = Body("Piece", {10, 4, 0}, {0.5f, 0.5f, 0.5f});
    Steps(100);
    EXPECT_NEAR(piece.transform().position().y, 1.25f, 0.02f);
    // Deactivated (returned to a pool), it is hit no more and stops carrying.
    cube.SetActive(false);
    EXPECT_FALSE(Ray({10, 5, 0}, {0, -1, 0}, 10, sb::kAllLayers & ~sb::LayerBit(kPlayer)));
    Steps(20);
    EXPECT_LT(piece.transform().position().y, 1.0f);
    // Taken from the pool again, further down: it is there again, and catches the piece.
    cube.transform().SetPosition({10, -4, 0});
    cube.SetActive(true);
    ASSERT_TRUE(Ray({10, 5, 0}, {0, -1, 0}, 10, mask, &hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-4f);
    Steps(100);
    EXPECT_NEAR(piece.transform().position().y, -1.75f, 0.02f);
}

// Rays see every change made since the last step, whatever made it: a parent moved, the layer
// changed, the box resized, several changes to one object between two rays.
TEST_F(PhysicsTest, RaysSeeChangesMadeSinceTheLastStep) {
    GameObject& holder = world.CreateObject("Holder");
    GameObject& cube = world.CreateObject("Cube", &holder.transform());
    cube.SetLayer(kGround);
    auto& box = cube.AddComponent<BoxCollider>();
    box.SetSize({2, 2, 2});
    Steps(1);
    const uint32_t ground = sb::LayerBit(kGround);
    sb::RaycastHit hit;
    ASSERT_TRUE(Ray({0, 5, 0}, {0, -1, 0}, 10, ground, &hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    holder.transform().SetPosition({6, 0, 0});
    EXPECT_FALSE(Ray({0, 5, 0}, {0, -1, 0}, 10, ground)) << "the parent carried it away";
    ASSERT_TRUE(Ray({6, 5, 0}, {0, -1, 0}, 10, ground, &hit));
    cube.SetLayer(kPickups);
    EXPECT_FALSE(Ray({6, 5, 0}, {0, -1, 0}, 10, ground)) << "moved to another layer";
    EXPECT_TRUE(Ray({6, 5, 0}, {0, -1, 0}, 10, sb::LayerBit(kPickups)));
    cube.SetLayer(kGround);
    box.SetSize({2, 6, 2});
    ASSERT_TRUE(Ray({6, 5, 0}, {0, -1, 0}, 10, ground, &hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f) << "grown to 6 high";
    // Moved twice between rays, then stepped: where it was put last.
    holder.transform().SetPosition({20, 0, 0});
    holder.transform().SetPosition({30, 0, 0});
    Steps(1);
    EXPECT_TRUE(Ray({30, 5, 0}, {0, -1, 0}, 10, ground));
    EXPECT_FALSE(Ray({20, 5, 0}, {0, -1, 0}, 10, ground));
    // Destroyed with a change not yet taken up: nothing is left behind.
    holder.transform().SetPosition({40, 0, 0});
    world.Destroy(&holder);
    Steps(1);
    EXPECT_FALSE(Ray({40, 5, 0}, {0, -1, 0}, 10, sb::kAllLayers));
}

TEST_F(PhysicsTest, ColliderOnAChildMovesWithItsBody) {
    GameObject& root = world.CreateObject("Player");
    root.transform().SetPosition({0, 10, 0});
    root.AddComponent<Rigidbody>();
    GameObject& model = world.CreateObject("Model", &root.transform());
    model.transform().SetLocalPosition({0, 0, 2});
    model.SetLayer(kPlayer);
    model.AddComponent<BoxCollider>();
    EXPECT_EQ(model.GetComponent<BoxCollider>()->attachedRigidbody(), root.GetComponent<Rigidbody>());
    Steps(10);
    const float y = root.transform().position().y;
    ASSERT_LT(y, 10.0f);
    sb::RaycastHit hit;
    ASSERT_TRUE(Ray({0, 20, 2}, {0, -1, 0}, 30, sb::LayerBit(kPlayer), &hit));
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
}

TEST_F(PhysicsTest, ANearestHitRayFindsABodyWhereItWasMovedSinceTheLastStep) {
    GameObject& runner = Body("Player", {0, 10, 0});
    runner.GetComponent<Rigidbody>()->SetUseGravity(false);
    Steps(2);
    const uint32_t player = sb::LayerBit(kPlayer);
    sb::RaycastHit hit;
    ASSERT_TRUE(Ray({0, 20, 0}, {0, -1, 0}, 30, player, &hit));
    runner.transform().SetPosition({15, 10, 0});  // between steps, as the game moves its runner
    ASSERT_TRUE(Ray({15, 20, 0}, {0, -1, 0}, 30, player, &hit));
    EXPECT_NEAR(hit.point.y, 10.5f, 1e-4f);
    EXPECT_FALSE(Ray({0, 20, 0}, {0, -1, 0}, 30, player, &hit));
}

// ---------------------------------------------------------------------------------------------
// Touches

struct TouchTest : PhysicsTest {
    // A runner without gravity passes an obstacle (no contact response) and then a gem (trigger).
    GameObject* runner = nullptr;
    GameObject* obstacle = nullptr;
    GameObject* gem = nullptr;
    ContactLog* runnerLog = nullptr;
    ContactLog* obstacleLog = nullptr;
    ContactLog* gemLog = nullptr;

    void Build(float obstacleX = 3, float gemX = 6) {
        runner = &Body("Player", {0, 1.5f, 0});
        runner->GetComponent<Rigidbody>()->SetUseGravity(false);
        runner->AddComponent<Mover>().velocity = {8, 0, 0};
        runnerLog = &runner->AddComponent<ContactLog>();
        obstacle = &Box("Obstacle", {obstacleX, 1.5f, 0});
        obstacle->GetComponent<BoxCollider>()->SetContactResponse(false);
        obstacleLog = &obstacle->AddComponent<ContactLog>();
        gem = &Box("Gem", {gemX, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, kPickups);
        gem->GetComponent<BoxCollider>()->SetTrigger(true);
        gemLog = &gem->AddComponent<ContactLog>();
    }
    using Lines = std::vector<std::string>;
};

TEST_F(TouchTest, SolidAndTriggerTouchesBeginAndEndOnceOnBothSides) {
    Build();
    Steps(100);  // runs from x = 0 to x = 16
    EXPECT_EQ(runnerLog->lines, (Lines{"contact:Obstacle", "contactEnd:Obstacle", "trigger:Gem", "triggerEnd:Gem"}));
    EXPECT_EQ(obstacleLog->lines, (Lines{"contact:Player", "contactEnd:Player"}));
    EXPECT_EQ(gemLog->lines, (Lines{"trigger:Player", "triggerEnd:Player"}));
    // Neither pushed it: it ran straight through.
    EXPECT_NEAR(runner->transform().position().y, 1.5f, 1e-5f);
}

TEST_F(TouchTest, TouchBeginsOnTheStepTheBoxesMeet) {
    Build(3, 100);
    int firstStep = -1;
    for (int i = 1; i <= 40 && firstStep < 0; ++i) {
        Steps(1);
        if (!runnerLog->lines.empty()) firstStep = i;
    }
    // Faces meet when the runner's centre reaches x = 2: after 12.5 steps of 0.16.
    EXPECT_EQ(firstStep, 13);
}

TEST_F(TouchTest, AContactHookRunsWithTheOtherColliderAndANormalTowardsIt) {
    struct Check : Component {
        Contact seen;
        void OnContact(const Contact& c) override { seen = c; }
    };
    Build();
    auto& check = runner->AddComponent<Check>();
    Steps(16);
    ASSERT_NE(check.seen.gameObject, nullptr);
    EXPECT_EQ(check.seen.gameObject, obstacle);
    EXPECT_EQ(check.seen.collider, obstacle->GetComponent<BoxCollider>());
    EXPECT_EQ(check.seen.thisCollider, runner->GetComponent<BoxCollider>());
    EXPECT_FALSE(check.seen.isTrigger);
    EXPECT_NEAR(check.seen.normal.x, 1.0f, 1e-4f);
}

TEST_F(TouchTest, AnObstacleTweenedIntoAStandingRunnerTouchesIt) {
    Build(100, 100);
    runner->GetComponent<Mover>()->velocity = {};
    Steps(3);
    ASSERT_TRUE(runnerLog->lines.empty());
    obstacle->transform().SetPosition({0.9f, 1.5f, 0});  // as a tween moves it, between frames
    Steps(1);
    EXPECT_EQ(runnerLog->lines, (Lines{"contact:Obstacle"}));
    EXPECT_EQ(obstacleLog->lines, (Lines{"contact:Player"}));
    obstacle->transform().SetLocalScale({0, 0, 0});  // shrunk away
    Steps(1);
    EXPECT_EQ(runnerLog->lines, (Lines{"contact:Obstacle", "contactEnd:Obstacle"}));
}

TEST_F(TouchTest, ABodyRestingOnACubeTouchesItOnceWithoutFlicker) {
    GameObject& cube = Box("Ground", {0, 0, 0}, {2, 2, 2});
    auto& cubeLog = cube.AddComponent<ContactLog>();
    GameObject& piece = Body("Piece", {0, 1.6f, 0}, {0.5f, 0.5f, 0.5f});
    auto& pieceLog = piece.AddComponent<ContactLog>();
    Steps(200);
    EXPECT_EQ(pieceLog.lines, (Lines{"contact:Ground"}));
    EXPECT_EQ(cubeLog.lines, (Lines{"contact:Piece"}));
    piece.GetComponent<Rigidbody>()->SetVelocity({0, 5, 0});
    Steps(10);
    EXPECT_EQ(pieceLog.lines, (Lines{"contact:Ground", "contactEnd:Ground"}));
}

// Touches are followed only where some component hears them: whichever contact hook a class
// overrides (publicly or not, itself or through a base), on the collider's object or on its
// body's, the touch is followed; a listener added while the boxes already touch hears it begin.
TEST_F(TouchTest, ATouchIsHeardWhereverAComponentOverridesAContactHook) {
    struct EndOnly : Component {
        std::vector<std::string> lines;

    protected:
        void OnContactEnd(const Contact& c) override { lines.push_back("contactEnd:" + c.tag()); }
    };
    struct Inherited : ContactLog {};
    // Side by side, 4 apart: a piece dropped on a cube, each pair on its own.
    GameObject& groundA = Box("Ground", {0, 0, 0}, {2, 2, 2});
    auto& endOnly = groundA.AddComponent<EndOnly>();
    GameObject& pieceA = Body("Piece", {0, 1.6f, 0}, {0.5f, 0.5f, 0.5f});

    Box("Ground", {4, 0, 0}, {2, 2, 2});
    GameObject& pieceB = Body("Piece", {4, 1.6f, 0}, {0.5f, 0.5f, 0.5f});
    auto& inherited = pieceB.AddComponent<Inherited>();

    // The collider on a child, the listener on the body's object.
    Box("Ground", {8, 0, 0}, {2, 2, 2});
    GameObject& bodyC = world.CreateObject("Piece");
    bodyC.transform().SetPosition({8, 1.6f, 0});
    bodyC.SetLayer(kPlayer);
    bodyC.AddComponent<Rigidbody>();
    auto& bodyLog = bodyC.AddComponent<ContactLog>();
    GameObject& childC = world.CreateObject("Piece", &bodyC.transform());
    childC.SetLayer(kPlayer);
    childC.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});

    // Nobody listens at first; a listener comes once the piece rests.
    GameObject& groundD = Box("Ground", {12, 0, 0}, {2, 2, 2});
    Body("Piece", {12, 1.6f, 0}, {0.5f, 0.5f, 0.5f});

    Steps(100);
    EXPECT_EQ(inherited.lines, (Lines{"contact:Ground"}));
    EXPECT_EQ(bodyLog.lines, (Lines{"contact:Ground"}));
    auto& late = groundD.AddComponent<ContactLog>();
    Steps(1);
    EXPECT_EQ(late.lines, (Lines{"contact:Piece"}));
    pieceA.GetComponent<Rigidbody>()->SetVelocity({0, 5, 0});
    Steps(10);
    EXPECT_EQ(endOnly.lines, (Lines{"contactEnd:Piece"}));
}

TEST_F(TouchTest, FixedCollidersDoNotTouchEachOther) {
    GameObject& a = Box("Ground", {0, 0, 0}, {2, 2, 2});
    GameObject& b = Box("Ground", {2, 0, 0}, {2, 2, 2});  // faces meet
    GameObject& c = Box("Gem", {0, 0, 0});
    c.GetComponent<BoxCollider>()->SetTrigger(true);
    auto& la = a.AddComponent<ContactLog>();
    auto& lb = b.AddComponent<ContactLog>();
    auto& lc = c.AddComponent<ContactLog>();
    b.transform().SetPosition({1.5f, 0, 0});  // moved by a tween into its neighbour
    Steps(5);
    EXPECT_TRUE(la.lines.empty());
    EXPECT_TRUE(lb.lines.empty());
    EXPECT_TRUE(lc.lines.empty());
}

TEST_F(TouchTest, DeactivatingATouchingObjectEndsItsTouchesForTheOtherSide) {
    Build(100, 0.5f);  // the gem overlaps the runner from the start
    runner->GetComponent<Mover>()->velocity = {};
    Steps(2);
    ASSERT_EQ(gemLog->lines, (Lines{"trigger:Player"}));
    runner->SetActive(false);  // returned to a pool between frames
    Steps(3);
    EXPECT_EQ(gemLog->lines, (Lines{"trigger:Player", "triggerEnd:Player"}));
    EXPECT_EQ(runnerLog->lines, (Lines{"trigger:Gem"}));  // inactive: no end hook of its own
    EXPECT_FALSE(Ray({0.2f, 5, 0}, {0, -1, 0}, 10, sb::LayerBit(kPlayer)));
    // Taken from the pool again at the same place: a new touch.
    runner->SetActive(true);
    Steps(2);
    EXPECT_EQ(gemLog->lines, (Lines{"trigger:Player", "triggerEnd:Player", "trigger:Player"}));
    EXPECT_EQ(runnerLog->lines, (Lines{"trigger:Gem", "trigger:Gem"}));
}

// A gem that returns itself to the pool inside its trigger hook, and is placed again ahead.
TEST_F(TouchTest, AGemThatLeavesInItsOwnHookEndsTheTouchOnceAndCanBeTouchedAgain) {
    Build(100, 3);
    gemLog->dieOn = "Player";
    Steps(20);  // the runner reaches the gem on the way
    EXPECT_EQ(gemLog->lines, (Lines{"trigger:Player"}));
    EXPECT_EQ(runnerLog->lines, (Lines{"trigger:Gem", "triggerEnd:Gem"}));
    gem->transform().SetPosition({6, 1.5f, 0});
    gem->SetActive(true);
    Steps(30);
    EXPECT_EQ(gemLog->lines, (Lines{"trigger:Player", "trigger:Player"}));
    EXPECT_EQ(runnerLog->lines, (Lines{"trigger:Gem", "triggerEnd:Gem", "trigger:Gem", "triggerEnd:Gem"}));
}

TEST_F(TouchTest, TurningACollidersTriggerOnWhileTouchingSwitchesTheKindOfTouch) {
    Build(100, 100);
    runner->GetComponent<Mover>()->velocity = {};
    obstacle->transform().SetPosition({0.5f, 1.5f, 0});
    Steps(2);
    obstacle->GetComponent<BoxCollider>()->SetTrigger(true);
    Steps(2);
    EXPECT_EQ(runnerLog->lines, (Lines{"contact:Obstacle", "contactEnd:Obstacle", "trigger:Obstacle"}));
    EXPECT_EQ(obstacleLog->lines, (Lines{"contact:Player", "contactEnd:Player", "trigger:Player"}));
}

TEST_F(TouchTest, DestroyingATouchingObjectDropsTheEndHookInsteadOfPointingAtIt) {
    Build(100, 0.5f);
    runner->GetComponent<Mover>()->velocity = {};
    Steps(2);
    ASSERT_EQ(gemLog->lines, (Lines{"trigger:Player"}));
    world.Destroy(runner);
    Steps(3);  // the runner's memory is gone by now: the end hook must not reach for it
    EXPECT_EQ(gemLog->lines, (Lines{"trigger:Player"}));
    world.Destroy(gem);
    Steps(1);
}

TEST_F(TouchTest, DyingOnAnObstacleInTheSameStepAsTouchingAGemTakesNoGem) {
    Build(2.2f, 0.8f);
    runner->GetComponent<Mover>()->velocity = {};
    runner->transform().SetPosition({1.3f, 1.5f, 0});  // touches both at once
    runnerLog->dieOn = "Obstacle";
    Steps(3);
    EXPECT_EQ(runnerLog->lines, (Lines{"contact:Obstacle"}));
    EXPECT_TRUE(gemLog->lines.empty());
    // The obstacle heard of the touch and then of its end.
    EXPECT_EQ(obstacleLog->lines, (Lines{"contact:Player", "contactEnd:Player"}));
}

TEST_F(TouchTest, LayerMatrixStopsBothPushingAndReporting) {
    struct Case {
        bool collide;
        bool rests;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        World w;
        w.time().fixedDeltaTime = kDt;
        w.physics().SetLayerCollision(kPlayer, kGround, c.collide);
        EXPECT_EQ(w.physics().LayersCollide(kGround, kPlayer), c.collide);
        EXPECT_EQ(w.physics().LayersCollide(kPlayer, kGround), c.collide);
        EXPECT_TRUE(w.physics().LayersCollide(kPlayer, kPickups));
        GameObject& cube = w.CreateObject("Ground");
        cube.SetLayer(kGround);
        cube.SetTag("Ground");
        cube.AddComponent<BoxCollider>().SetSize({2, 2, 2});
        GameObject& piece = w.CreateObject("Piece");
        piece.SetLayer(kPlayer);
        piece.transform().SetPosition({0, 1.6f, 0});
        piece.AddComponent<Rigidbody>();
        piece.AddComponent<BoxCollider>();
        auto& log = piece.AddComponent<ContactLog>();
        for (int i = 0; i < 50; ++i) w.Frame(kDt);
        EXPECT_EQ(piece.transform().position().y > 1.4f, c.rests) << c.collide;
        EXPECT_EQ(log.lines.size(), c.rests ? 1u : 0u) << c.collide;
    }
    // A matrix change reaches objects that already exist, and a change of an object's layer too.
    Box("Ground", {0, 0, 0}, {2, 2, 2});
    GameObject& piece = Body("Piece", {0, 1.6f, 0});
    world.physics().SetLayerCollision(kPlayer, kGround, false);
    Steps(20);
    EXPECT_LT(piece.transform().position().y, 1.4f);
    piece.transform().SetPosition({0, 1.6f, 0});
    piece.GetComponent<Rigidbody>()->SetVelocity({});
    piece.SetLayer(kPickups);
    Steps(50);
    EXPECT_NEAR(piece.transform().position().y, 1.5f, 0.02f);
}

TEST_F(TouchTest, NothingMovesOrTouchesWhileTimeStandsStill) {
    Build();
    runner->GetComponent<Rigidbody>()->SetUseGravity(true);
    runner->GetComponent<Rigidbody>()->SetVelocity({0, -1, 0});
    runner->transform().SetPosition({2.9f, 1.5f, 0});  // inside the obstacle
    world.time().timeScale = 0;
    Steps(20);
    EXPECT_EQ(runner->transform().position(), Vector3(2.9f, 1.5f, 0));
    EXPECT_TRUE(runnerLog->lines.empty());
    world.time().timeScale = 1;
    Steps(1);
    EXPECT_EQ(runnerLog->lines, (Lines{"contact:Obstacle"}));
    EXPECT_LT(runner->transform().position().y, 1.5f);
}

// ---------------------------------------------------------------------------------------------
// Interpolation for the renderer

TEST_F(PhysicsTest, InterpolatedPoseLiesBetweenTheLastTwoStepsAndSnapsAfterATeleport) {
    GameObject& piece = Body("Piece", {0, 10, 0});
    GameObject& model = world.CreateObject("Model", &piece.transform());
    model.transform().SetLocalPosition({1, 0, 0});
    GameObject& still = Box("Ground", {0, -50, 0});
    Steps(5);
    const float after = piece.transform().position().y;
    const float before = after - piece.GetComponent<Rigidbody>()->velocity().y * kDt;  // one step back
    Vector3 pos;
    Quaternion rot;
    ASSERT_TRUE(world.physics().InterpolatedPose(piece.transform(), 0.0f, pos, rot));
    EXPECT_NEAR(pos.y, before, 1e-4f);
    ASSERT_TRUE(world.physics().InterpolatedPose(piece.transform(), 1.0f, pos, rot));
    EXPECT_NEAR(pos.y, after, 1e-5f);
    ASSERT_TRUE(world.physics().InterpolatedPose(model.transform(), 0.5f, pos, rot));
    EXPECT_NEAR(pos.y, (before + after) / 2, 1e-4f);
    EXPECT_NEAR(pos.x, 1.0f, 1e-5f);
    EXPECT_FALSE(world.physics().InterpolatedPose(still.transform(), 0.5f, pos, rot));
    // Teleported between steps: drawn where it was put, and the next step starts from there.
    piece.transform().SetPosition({5, 20, 0});
    EXPECT_FALSE(world.physics().InterpolatedPose(piece.transform(), 0.5f, pos, rot));
    Steps(1);
    ASSERT_TRUE(world.physics().InterpolatedPose(piece.transform(), 0.0f, pos, rot));
    EXPECT_NEAR(pos.x, 5.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 20.0f, 1e-5f);
}

TEST_F(PhysicsTest, APieceTakenFromAPoolInsideAPhysicsStepIsNotDrawnComingFromItsOldPlace) {
    // Spawns the piece once, inside a physics-step hook, as the character spawns its trail.
    struct Spawner : Component {
        GameObject* piece = nullptr;
        void OnPhysicsStep() override {
            if (!piece || piece->activeSelf()) return;
            piece->SetActive(true);
            piece->transform().SetPosition({5, 3, 0});
        }
    };
    GameObject& piece = Body("Piece", {-20, 40, 0});
    Steps(2);
    piece.SetActive(false);  // back in the pool, far from where it comes out next
    world.CreateObject("Spawner").AddComponent<Spawner>().piece = &piece;
    Steps(1);
    ASSERT_TRUE(piece.activeSelf());
    Vector3 pos;
    Quaternion rot;
    ASSERT_TRUE(world.physics().InterpolatedPose(piece.transform(), 0.0f, pos, rot));
    EXPECT_NEAR(pos.x, 5.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 3.0f, 1e-5f);
}

TEST_F(PhysicsTest, MotionMadeInAPhysicsStepIsInterpolated) {
    GameObject& runner = Body("Player", {0, 0, 0});
    runner.GetComponent<Rigidbody>()->SetUseGravity(false);
    runner.AddComponent<Mover>().velocity = {0, 0, 8};
    Steps(3);
    Vector3 pos;
    Quaternion rot;
    ASSERT_TRUE(world.physics().InterpolatedPose(runner.transform(), 0.5f, pos, rot));
    EXPECT_NEAR(pos.z, runner.transform().position().z - 0.08f, 1e-4f);
}

}  // namespace
