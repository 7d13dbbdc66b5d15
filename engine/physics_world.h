// The physics service's internals, shared by its parts: what it keeps per collider and per body,
// and the world that mirrors them into Bullet (physics.cpp: bodies, colliders, the sync and the
// step; physics_contacts.cpp: touches and their hooks; physics_rays.cpp: rays). Exact box tests
// come from physics_boxes.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/bullet_memory.h"
#include "engine/physics_boxes.h"
#include "engine/world_internals.h"

namespace sb {

namespace phys {

inline constexpr float kMinHalfExtent = 0.0005f;  // a box scaled to nothing stays a tiny box
inline constexpr float kDefaultMargin = 0.04f;
inline constexpr float kMaxRayDistance = 100000.0f;
inline constexpr int kColliderObject = 1;
inline constexpr int kBodyObject = 2;

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

inline void SetBox(btBoxShape& shape, Vector3 half) {
    const btVector3 h = ToBt(half);
    shape.setMargin(kDefaultMargin);
    shape.setSafeMargin(h);
    shape.setImplicitShapeDimensions(h - btVector3(shape.getMargin(), shape.getMargin(), shape.getMargin()));
}

}  // namespace phys

using namespace phys;

// ---------------------------------------------------------------------------------------------
// What the simulation keeps per collider and per body

struct Collider::State {
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject object;  // used when the collider is not part of a body's compound
    bool registered = false;
    bool counted = false;       // counted in PhysicsWorld::colliderCount
    bool added = false;         // `object` is in the Bullet world
    bool inWorld = false;       // `object` is in use (standing alone, not in a compound)
    Rigidbody* body = nullptr;  // the body it belongs to (in its compound, or a trigger under it)
    int compoundIndex = -1;
    std::size_t index = 0;  // in PhysicsWorld::colliders
    uint32_t syncedVersion = 0;
    int layer = 0;
    bool dirty = true;
    // World pose of the box as of the last sync.
    Vector3 pos;
    Quaternion rot;
    Vector3 half;
    bool degenerate = false;  // scaled to nothing on some axis: no touches, no ray hits
    btTransform local;        // in the body's frame, for compound members
};

struct Rigidbody::State {
    btCompoundShape compound{false, 0};
    btRigidBody body{btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &compound)};
    std::vector<Collider*> members;  // same order as the compound's children
    bool registered = false;
    bool added = false;  // in the Bullet world (only while enabled)
    bool massDirty = false;
    bool boundsStale = false;  // moved by the sync: Bullet's bounds wait for the step (or a ray)
    bool fresh = false;        // joined after the current step's start: the step starts where it is
    std::size_t index = 0;
    uint32_t syncedVersion = 0;  // transform version the Bullet body was last set from or wrote
    uint32_t stepVersion = 0;    // transform version right after the last step's write
    int layer = 0;
    Vector3 pos0, pos1;  // pose before and after the last step
    Quaternion rot0, rot1;
    Vector3 preStepPos;  // pose the step started from, for the frozen axes
    Quaternion preStepRot;
};

// ---------------------------------------------------------------------------------------------
// The service's internals

struct PhysicsWorld final : Transform::Follower {
    // First member: Bullet's allocator is in place before any Bullet object below is made.
    struct MemorySetup {
        MemorySetup() { InstallBulletMemory(); }
        ~MemorySetup() { EndBulletWorld(); }
        MemorySetup(const MemorySetup&) = delete;
        MemorySetup& operator=(const MemorySetup&) = delete;
    } memorySetup;
    struct PairFilter : btOverlapFilterCallback {
        PhysicsWorld* pw = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
            const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
            if (!InUse(o0) || !InUse(o1)) return false;
            const Rigidbody* b0 = OwnerBody(o0);
            const Rigidbody* b1 = OwnerBody(o1);
            if ((!b0 && !b1) || b0 == b1) return false;
            return pw->LayersCollide(ObjectLayer(o0), ObjectLayer(o1));
        }
    };

    // Bullet's tree broadphase, where a moved object that belongs to no body looks for its new
    // pairs only among the objects that do. The pair filter keeps no pair without a body, so the
    // pairs are the same; the walk of both trees that Bullet makes for every moved object (and
    // the filter calls for the neighbouring cubes it finds) is left out for the tweened scenery.
    struct Broadphase : btDbvtBroadphase {
        std::vector<btDbvtProxy*> carried;  // proxies of bodies and of colliders under a body

        Broadphase() { carried.reserve(16); }
        btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                       int group, int mask, btDispatcher* d) override {
            btBroadphaseProxy* p = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, d);
            if (OwnerBody(static_cast<const btCollisionObject*>(userPtr)))
                carried.push_back(static_cast<btDbvtProxy*>(p));
            return p;
        }
        void destroyProxy(btBroadphaseProxy* p, btDispatcher* d) override {
            const auto it = std::find(carried.begin(), carried.end(), p);
            if (it != carried.end()) carried.erase(it);
            btDbvtBroadphase::destroyProxy(p, d);
        }
        void setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                     btDispatcher* d) override;
    };

    struct Touch {
        Collider* a;  // a's instance id is below b's
        Collider* b;
        uint64_t ka, kb;
        bool trigger;
        bool announced;  // its begin hooks ran (or are no longer due)
        Vector3 point, normal;
        bool operator<(const Touch& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
    };

    enum class Kind { Begin, End, EndOneSided };
    struct Event {
        Ref<Collider> a, b;  // EndOneSided: a receives, b is gone
        Kind kind;
        bool trigger;
        uint64_t ka, kb;
        Vector3 point, normal;
    };

    World& world;
    // Bullet's pools of contact manifolds and pair algorithms, sized for this game: a run has at
    // most a few dozen pairs with contact response at once (16 measured over a long autopiloted
    // session), against the default of 4096 of each (4.5 MB). Past the pool Bullet takes blocks
    // from its allocator, so a larger scene still works.
    static btDefaultCollisionConstructionInfo PoolSizes();
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    Broadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<Collider*> colliders;
    // What a yes-or-no ray reads of each collider before the exact test, side by side with
    // `colliders` (same index): its centre, how far its box reaches, and its layer's bit (none
    // when the box is scaled to nothing), as of the last sync.
    struct RayBound {
        Vector3 pos;
        float reach = 0;
        uint32_t layerBit = 0;
    };
    std::vector<RayBound> rayBounds;
    void NoteRayBound(const Collider& c) {
        const Collider::State& st = *c.state_;
        rayBounds[st.index] = {st.pos, st.half.x + st.half.y + st.half.z + 0.01f,
                               st.degenerate ? 0u : LayerBit(st.layer)};
    }
    // Colliders that exist: the registered list is given room for all of them when one is made,
    // so enabling and disabling never grow it.
    std::size_t colliderCount = 0;
    std::vector<Rigidbody*> bodies;
    std::size_t bodyCount = 0;  // bodies that exist: `bodies` has room for them all
    std::unordered_map<const Transform*, Rigidbody*> bodyByTransform;
    uint32_t rows[32];
    Vector3 gravity{0, -9.81f, 0};
    std::vector<Touch> touching, found;
    std::vector<Event> events, pendingEnds;
    bool stepBegun = false;
    bool pairsStale = false;
    // Transforms of bodies and colliders that changed since the last sync, each once.
    std::vector<Transform*> moved;

    void Moved(Transform& t) override { moved.push_back(&t); }
    void Unfollow(Transform& t) {
        if (!t.RemoveFollower()) return;
        const auto it = std::find(moved.begin(), moved.end(), &t);
        if (it != moved.end()) moved.erase(it);
    }

    explicit PhysicsWorld(World& w);

    ~PhysicsWorld() {
        for (Collider* c : colliders) c->transform().ClearFollower();
        for (Rigidbody* rb : bodies) rb->transform().ClearFollower();
    }

    // Pairs with a trigger or a collider without contact response need no Bullet contacts: the
    // touch test is ours.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);

    static bool InUse(const btCollisionObject* o) {
        if (o->getUserIndex() == kBodyObject) return static_cast<Rigidbody*>(o->getUserPointer())->state_->registered;
        return static_cast<Collider*>(o->getUserPointer())->state_->inWorld;
    }

    static Rigidbody* OwnerBody(const btCollisionObject* o) {
        if (o->getUserIndex() == kBodyObject) return static_cast<Rigidbody*>(o->getUserPointer());
        return static_cast<Collider*>(o->getUserPointer())->state_->body;
    }
    static int ObjectLayer(const btCollisionObject* o) {
        if (o->getUserIndex() == kBodyObject) return static_cast<Rigidbody*>(o->getUserPointer())->gameObject().layer();
        return static_cast<Collider*>(o->getUserPointer())->gameObject().layer();
    }

    bool LayersCollide(int a, int b) const {
        if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
        return (rows[a] >> b) & 1u;
    }

    // ---- poses

    static void ColliderPose(const Collider& c, Vector3& pos, Quaternion& rot, Vector3& half, bool& degenerate);

    static Box BoxOf(const Collider& c) { return MakeBox(c.state_->pos, c.state_->rot, c.state_->half); }

    static btTransform LocalInBody(const Rigidbody& rb, Vector3 pos, Quaternion rot) {
        const Transform& bt = rb.transform();
        const Quaternion inv = bt.rotation().Inverse();
        return ToBt(inv * (pos - bt.position()), inv * rot);
    }

    // ---- bodies

    static btVector3 LinearFactor(RigidbodyConstraints c) {
        return {HasConstraints(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                HasConstraints(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                HasConstraints(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
    }
    static btVector3 AngularFactor(RigidbodyConstraints c) {
        return {HasConstraints(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                HasConstraints(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                HasConstraints(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
    }

    // A body made of one box at its origin collides as that box: box pairs need no compound
    // bookkeeping, which Bullet allocates for every new pair.
    static btCollisionShape* BodyShape(Rigidbody::State& st);

    void UpdateMass(Rigidbody& rb);

    void ApplyGravity(Rigidbody& rb) {
        rb.state_->body.setGravity(rb.useGravity_ && !rb.kinematic_ ? ToBt(gravity) : btVector3(0, 0, 0));
    }

    // An object that leaves (a pooled object going back to its pool) leaves the Bullet world too,
    // so that Bullet's per-step loops only see what is in use. Its proxy, tree node and pair
    // records go back to Bullet's free lists (bullet_memory.h) and come from there when it
    // returns: leaving and rejoining allocates nothing once warm.
    void Leave(btCollisionObject& o, bool& added);

    // Removes the object for good (its memory is about to go).
    void Forget(Rigidbody& rb);

    void Forget(Collider& c);

    void AddBody(Rigidbody& rb);

    void RemoveBody(Rigidbody& rb);

    void ReaddBody(Rigidbody& rb);

    // ---- colliders

    Rigidbody* FindBody(const Collider& c) const;

    void Attach(Collider& c);

    void Detach(Collider& c);

    void Reattach(Collider& c) {
        Detach(c);
        Attach(c);
    }

    void AddCollider(Collider& c);

    void RemoveCollider(Collider& c);

    // Asserts that every body and collider knows its place in the lists and every compound's
    // children match its members (the world calls it after frames in builds with asserts).
    static void Validate(Physics& physics);

    // ---- keeping Bullet where the transforms are

    void SyncBody(Rigidbody& rb);
    void RefreshStaleBounds();

    // `afterWrite`: after the step wrote the bodies' poses, compound members only refresh their
    // world boxes (their place in the body did not change).
    void SyncCollider(Collider& c, bool afterWrite);

    // Brings Bullet to where the transforms that changed since the last sync are (a parent comes
    // before its children on the list, so a body before the colliders under it).
    void Sync(bool afterWrite);

    // ---- the step

    void BeginStep();

    void Simulate(float dt);

    // ---- touches

    bool Reportable(const Collider& a, const Collider& b) const;
    // Whether a component on the collider's object or its body's object overrides a contact hook.
    static bool Heard(const Collider& c);

    std::size_t FindTouch(const std::vector<Touch>& v, uint64_t ka, uint64_t kb) const;

    void TestPair(Collider& c0, Collider& c1);

    static void CollidersOf(const btCollisionObject* o, Collider* const*& first, std::size_t& n, Collider*& single);

    void FindTouches();

    static bool Live(const Ref<Collider>& c) { return c.get() && c->state_->registered; }

    // Runs the hook of `kind` on the components of `self`'s object (and of its body's object).
    static void Deliver(Collider& self, Collider& other, Kind kind, bool trigger, Vector3 point, Vector3 normal);

    void RunPendingEnds();

    void Dispatch();

    // ---- rays

    struct RayCallback : btBroadphaseRayCallback {
        Vector3 origin, dir;
        float maxDistance;
        uint32_t mask;
        float best;
        Collider* bestCollider = nullptr;
        Vector3 bestNormal;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            Collider* const* list;
            std::size_t n;
            Collider* single = nullptr;
            CollidersOf(o, list, n, single);
            for (std::size_t i = 0; i < n; ++i) {
                Collider& c = *list[i];
                if (!c.state_->registered || c.state_->degenerate || !(mask & LayerBit(c.gameObject().layer())))
                    continue;
                float t;
                Vector3 normal;
                if (RayBox(BoxOf(c), origin, dir, best, t, normal) && (!bestCollider || t < best)) {
                    best = t;
                    bestCollider = &c;
                    bestNormal = normal;
                }
            }
            return true;
        }
    };

    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit);
    // Whether the ray (unit direction) hits a collider, for a ray that asks no more. The broadphase
    // walk gives the nearest hit; a yes or no is the same exact test on the same boxes (every
    // collider in use is in the broadphase, its bounds around its box), so a pass over the
    // colliders with a bounding-sphere check first gives the same answer for less.
    bool AnyHit(Vector3 origin, Vector3 dir, float maxDistance, uint32_t layerMask) const;

    bool InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot) const;

    void SetGravity(Vector3 g) {
        gravity = g;
        dynamics.setGravity(ToBt(g));
        for (Rigidbody* rb : bodies) ApplyGravity(*rb);
    }

    void SetLayerCollision(int a, int b, bool collide);

    // Pairs are filtered when the broadphase makes them: after a change of the matrix, make them
    // again (once, however many entries changed).
    void RemakePairs();
};

}  // namespace sb
