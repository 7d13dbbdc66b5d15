// The physics service on Bullet: bodies and colliders mirrored into a Bullet world, fixed colliders
// that follow their transforms, exact box tests for touches and rays, contact hooks after the step.
//
// Bullet does the broadphase, the integration and the solver. Touches and ray hits are decided
// here with exact box tests on the poses the transforms hold after the step: Bullet's contact
// manifolds report touches with positive distances and keep them for steps after the boxes part.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <btBulletDynamicsCommon.h>

#include "engine/bullet_memory.h"
#include "engine/world_internals.h"

namespace sb {

namespace {

constexpr float kMinHalfExtent = 0.0005f;  // a box scaled to nothing stays a tiny box
constexpr float kDefaultMargin = 0.04f;
constexpr float kMaxRayDistance = 100000.0f;
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Get(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

void SetBox(btBoxShape& shape, Vector3 half) {
    const btVector3 h = ToBt(half);
    shape.setMargin(kDefaultMargin);
    shape.setSafeMargin(h);
    shape.setImplicitShapeDimensions(h - btVector3(shape.getMargin(), shape.getMargin(), shape.getMargin()));
}

// An oriented box in world space.
struct Box {
    Vector3 c;
    Vector3 axis[3];
    Vector3 h;
};

Box MakeBox(Vector3 c, Quaternion r, Vector3 h) {
    return {c, {r * Vector3::Right(), r * Vector3::Up(), r * Vector3::Forward()}, h};
}

Vector3 BoundsExtent(const Box& b) {
    Vector3 e;
    for (int i = 0; i < 3; ++i) e += Abs(b.axis[i]) * Get(b.h, i);
    return e;
}

// Largest separation of the two boxes along the 15 separating axes (negative: they overlap by that
// much), and the axis that gave it, pointing from a to b. Stops early once it exceeds `enough`.
float Separation(const Box& a, const Box& b, float enough, Vector3& axisOut) {
    const Vector3 t = b.c - a.c;
    float best = -1e30f;
    Vector3 bestAxis = Vector3::Up();
    auto consider = [&](Vector3 l) {
        if (best > enough) return;
        const float len = l.Length();
        if (len < 1e-5f) return;  // parallel edges: the face axes cover it
        l = l / len;
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += Get(a.h, i) * std::fabs(Vector3::Dot(a.axis[i], l));
            rb += Get(b.h, i) * std::fabs(Vector3::Dot(b.axis[i], l));
        }
        const float d = Vector3::Dot(t, l);
        const float s = std::fabs(d) - (ra + rb);
        if (s > best) {
            best = s;
            bestAxis = d >= 0 ? l : -l;
        }
    };
    for (int i = 0; i < 3; ++i) consider(a.axis[i]);
    for (int i = 0; i < 3; ++i) consider(b.axis[i]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) consider(Vector3::Cross(a.axis[i], b.axis[j]));
    axisOut = bestAxis;
    return best;
}

// Distance along the unit ray to where it enters the box; false when it misses, or starts inside.
bool RayBox(const Box& b, Vector3 origin, Vector3 dir, float maxDistance, float& tHit, Vector3& normal) {
    const Vector3 rel = origin - b.c;
    float tMin = -1e30f, tMax = 1e30f;
    int enterAxis = -1;
    float enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        const float o = Vector3::Dot(rel, b.axis[i]);
        const float d = Vector3::Dot(dir, b.axis[i]);
        const float h = Get(b.h, i);
        if (std::fabs(d) < 1e-12f) {
            if (o < -h || o > h) return false;
            continue;
        }
        float t1 = (-h - o) / d, t2 = (h - o) / d;
        float sign = -1;  // entering through the -h face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tMin) {
            tMin = t1;
            enterAxis = i;
            enterSign = sign;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    if (enterAxis < 0 || tMin < 0 || tMin > maxDistance) return false;
    tHit = tMin;
    normal = b.axis[enterAxis] * enterSign;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the simulation keeps per collider and per body

struct Collider::State {
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject object;  // used when the collider is not part of a body's compound
    bool registered = false;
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
    bool fresh = false;  // joined after the current step's start: the step starts where it is
    std::size_t index = 0;
    uint32_t syncedVersion = 0;  // transform version the Bullet body was last set from or wrote
    uint32_t stepVersion = 0;    // transform version right after the last step's write
    int layer = 0;
    Vector3 pos0, pos1;  // pose before and after the last step
    Quaternion rot0, rot1;
    Vector3 preStepPos;  // pose the step started from, for the frozen axes
    Quaternion preStepRot;
};

Collider::Collider() : state_(std::make_unique<State>()) {}
Rigidbody::Rigidbody() : state_(std::make_unique<State>()) {}

const std::string& Contact::tag() const { return gameObject->tag(); }

// ---------------------------------------------------------------------------------------------
// The service's internals

struct PhysicsWorld final : Transform::Follower {
    // First member: Bullet's allocator is in place before any Bullet object below is made.
    struct MemorySetup {
        MemorySetup() { InstallBulletMemory(); }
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
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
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

    explicit PhysicsWorld(World& w) : world(w) {
        for (uint32_t& r : rows) r = kAllLayers;
        filter.pw = this;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        dispatcher.setNearCallback(&NearCallback);
        dynamics.setGravity(ToBt(gravity));
        // Bounds are refreshed only for moving bodies and for colliders whose transform changed (the
        // sync does those): pool objects out of the world and still cubes cost nothing per step. An object
        // left alone moves to the broadphase's fixed tree and back when it moves again; the tree
        // nodes that takes come from Bullet's free lists (bullet_memory.h), not the system heap.
        dynamics.setForceUpdateAllAabbs(false);
        // A landing body sinks up to one step of its fall into the ground before contacts exist:
        // push it out within a few steps (rather than over a third of a second) and without the
        // bounce that correcting through the velocity gives.
        dynamics.getSolverInfo().m_erp2 = 0.8f;
        dynamics.getSolverInfo().m_splitImpulsePenetrationThreshold = -0.01f;
        touching.reserve(64);
        found.reserve(64);
        moved.reserve(512);
        events.reserve(64);
        pendingEnds.reserve(16);
    }

    ~PhysicsWorld() {
        for (Collider* c : colliders) c->transform().ClearFollower();
        for (Rigidbody* rb : bodies) rb->transform().ClearFollower();
    }

    // Pairs with a trigger or a collider without contact response need no Bullet contacts: the
    // touch test is ours.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!o0->hasContactResponse() || !o1->hasContactResponse()) return;
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }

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

    static void ColliderPose(const Collider& c, Vector3& pos, Quaternion& rot, Vector3& half, bool& degenerate) {
        Vector3 center, size;
        c.LocalBox(center, size);
        const Transform& t = c.transform();
        const Vector3 scale = t.lossyScale();
        rot = t.rotation();
        pos = t.position() + rot * Vector3::Scale(center, scale);
        half = Abs(Vector3::Scale(size, scale)) * 0.5f;
        degenerate = half.x < kMinHalfExtent || half.y < kMinHalfExtent || half.z < kMinHalfExtent;
        half = {std::max(half.x, kMinHalfExtent), std::max(half.y, kMinHalfExtent), std::max(half.z, kMinHalfExtent)};
    }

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
    static btCollisionShape* BodyShape(Rigidbody::State& st) {
        if (st.members.size() == 1) {
            Collider::State& m = *st.members[0]->state_;
            if (m.local.getOrigin().fuzzyZero() && std::fabs(std::fabs(m.local.getRotation().getW()) - 1) < 1e-6f)
                return &m.shape;
        }
        return &st.compound;
    }

    void UpdateMass(Rigidbody& rb) {
        Rigidbody::State& st = *rb.state_;
        btRigidBody& b = st.body;
        st.compound.recalculateLocalAabb();
        btCollisionShape* shape = BodyShape(st);
        if (b.getCollisionShape() != shape) {
            b.setCollisionShape(shape);
            // The pairs' collision algorithms were made for the old shape.
            if (st.registered && b.getBroadphaseHandle())
                broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.getBroadphaseHandle(), &dispatcher);
        }
        if (rb.kinematic_) {
            b.setMassProps(0, btVector3(0, 0, 0));
            b.setCollisionFlags((b.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            btVector3 inertia(0, 0, 0);
            if (st.compound.getNumChildShapes() > 0) shape->calculateLocalInertia(rb.mass_, inertia);
            b.setMassProps(rb.mass_, inertia);
            b.setCollisionFlags(b.getCollisionFlags() &
                                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
        }
        b.updateInertiaTensor();
        st.massDirty = false;
        if (st.registered) dynamics.updateSingleAabb(&b);
    }

    void ApplyGravity(Rigidbody& rb) {
        rb.state_->body.setGravity(rb.useGravity_ && !rb.kinematic_ ? ToBt(gravity) : btVector3(0, 0, 0));
    }

    // An object that leaves (a pooled object going back to its pool) leaves the Bullet world too,
    // so that Bullet's per-step loops only see what is in use. Its proxy, tree node and pair
    // records go back to Bullet's free lists (bullet_memory.h) and come from there when it
    // returns: leaving and rejoining allocates nothing once warm.
    void Leave(btCollisionObject& o, bool& added) {
        if (!added) return;
        if (btRigidBody* b = btRigidBody::upcast(&o))
            dynamics.removeRigidBody(b);
        else
            dynamics.removeCollisionObject(&o);
        added = false;
    }

    // Removes the object for good (its memory is about to go).
    void Forget(Rigidbody& rb) {
        RemoveBody(rb);
        Rigidbody::State& st = *rb.state_;
        if (st.added) dynamics.removeRigidBody(&st.body);
        st.added = false;
        bodyByTransform.erase(&rb.transform());
    }

    void Forget(Collider& c) {
        RemoveCollider(c);
        Collider::State& st = *c.state_;
        if (st.added) dynamics.removeCollisionObject(&st.object);
        st.added = false;
    }

    void AddBody(Rigidbody& rb) {
        Rigidbody::State& st = *rb.state_;
        if (st.registered) return;
        btRigidBody& b = st.body;
        b.setUserPointer(&rb);
        b.setUserIndex(kBodyObject);
        b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.setDamping(0, 0);
        const Transform& t = rb.transform();
        const Vector3 p = t.position();
        const Quaternion q = t.rotation();
        b.setWorldTransform(ToBt(p, q));
        b.setInterpolationWorldTransform(b.getWorldTransform());
        b.setLinearFactor(LinearFactor(rb.constraints_));
        b.setAngularFactor(AngularFactor(rb.constraints_));
        UpdateMass(rb);
        b.setLinearVelocity(rb.kinematic_ ? btVector3(0, 0, 0) : ToBt(rb.velocity_) * b.getLinearFactor());
        b.setAngularVelocity(rb.kinematic_ ? btVector3(0, 0, 0) : ToBt(rb.angularVelocity_) * b.getAngularFactor());
        b.clearForces();
        st.registered = true;
        st.index = bodies.size();
        bodies.push_back(&rb);
        rb.transform().AddFollower(this);
        bodyByTransform[&t] = &rb;
        st.layer = rb.gameObject().layer();
        if (!st.added) {
            dynamics.addRigidBody(&b, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
            st.added = true;
        }
        b.forceActivationState(DISABLE_DEACTIVATION);
        dynamics.updateSingleAabb(&b);
        ApplyGravity(rb);
        st.syncedVersion = st.stepVersion = t.version();
        st.pos0 = st.pos1 = p;
        st.rot0 = st.rot1 = q;
        st.fresh = true;
        if (!rb.kinematic_ && rb.pendingAngularImpulse_.SqrLength() > 0) {
            b.setAngularVelocity(b.getAngularVelocity() +
                                 (b.getInvInertiaTensorWorld() * ToBt(rb.pendingAngularImpulse_)) *
                                     b.getAngularFactor());
        }
        rb.pendingAngularImpulse_ = {};
        // Colliders at or under the body join it.
        for (std::size_t i = 0; i < colliders.size(); ++i) {
            Collider& c = *colliders[i];
            if (c.transform().IsChildOf(t)) Reattach(c);
        }
    }

    void RemoveBody(Rigidbody& rb) {
        Rigidbody::State& st = *rb.state_;
        if (!st.registered) return;
        btRigidBody& b = st.body;
        rb.velocity_ = FromBt(b.getLinearVelocity());
        rb.angularVelocity_ = FromBt(b.getAngularVelocity());
        st.registered = false;
        Unfollow(rb.transform());
        b.forceActivationState(DISABLE_SIMULATION);
        b.setLinearVelocity(btVector3(0, 0, 0));
        b.setAngularVelocity(btVector3(0, 0, 0));
        b.clearForces();
        Leave(b, st.added);
        Rigidbody* last = bodies.back();
        bodies[st.index] = last;
        last->state_->index = st.index;
        bodies.pop_back();
        for (std::size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i]->state_->body == &rb) Reattach(*colliders[i]);
    }

    void ReaddBody(Rigidbody& rb) {
        btRigidBody& b = rb.state_->body;
        dynamics.removeRigidBody(&b);
        dynamics.addRigidBody(&b, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        b.forceActivationState(DISABLE_DEACTIVATION);
        ApplyGravity(rb);
    }

    // ---- colliders

    Rigidbody* FindBody(const Collider& c) const {
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            const GameObject& go = t->gameObject();
            for (std::size_t i = 0; i < go.componentCount(); ++i)
                if (auto* rb = dynamic_cast<Rigidbody*>(go.componentAt(i)))
                    if (rb->state_->registered) return rb;
        }
        return nullptr;
    }

    void Attach(Collider& c) {
        Collider::State& st = *c.state_;
        Rigidbody* rb = FindBody(c);
        st.body = rb;
        ColliderPose(c, st.pos, st.rot, st.half, st.degenerate);
        SetBox(st.shape, st.half);
        st.syncedVersion = c.transform().version();
        st.layer = c.gameObject().layer();
        st.dirty = false;
        if (rb && !c.trigger_ && c.response_) {
            Rigidbody::State& bs = *rb->state_;
            st.local = LocalInBody(*rb, st.pos, st.rot);
            bs.compound.addChildShape(st.local, &st.shape);
            st.compoundIndex = static_cast<int>(bs.members.size());
            bs.members.push_back(&c);
            UpdateMass(*rb);
            return;
        }
        btCollisionObject& o = st.object;
        o.setCollisionShape(&st.shape);
        o.setUserPointer(&c);
        o.setUserIndex(kColliderObject);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger_ || !c.response_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o.setCollisionFlags(flags);
        o.setWorldTransform(ToBt(st.pos, st.rot));
        o.setInterpolationWorldTransform(o.getWorldTransform());
        st.inWorld = true;
        if (!st.added) {
            dynamics.addCollisionObject(&o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
            st.added = true;
        } else {
            dynamics.updateSingleAabb(&o);
        }
        // Fixed colliders never wake: Bullet runs no narrow phase between two of them.
        o.forceActivationState(ISLAND_SLEEPING);
    }

    void Detach(Collider& c) {
        Collider::State& st = *c.state_;
        if (st.compoundIndex >= 0) {
            Rigidbody& rb = *st.body;
            Rigidbody::State& bs = *rb.state_;
            const int i = st.compoundIndex;
            // The compound moves its last child into the freed slot; the members follow.
            bs.compound.removeChildShapeByIndex(i);
            Collider* last = bs.members.back();
            bs.members[static_cast<std::size_t>(i)] = last;
            last->state_->compoundIndex = i;
            bs.members.pop_back();
            st.compoundIndex = -1;
            UpdateMass(rb);
        } else if (st.inWorld) {
            st.inWorld = false;
            Leave(st.object, st.added);
        }
        st.body = nullptr;
    }

    void Reattach(Collider& c) {
        Detach(c);
        Attach(c);
    }

    void AddCollider(Collider& c) {
        Collider::State& st = *c.state_;
        if (st.registered) return;
        st.registered = true;
        st.index = colliders.size();
        colliders.push_back(&c);
        c.transform().AddFollower(this);
        Attach(c);
    }

    void RemoveCollider(Collider& c) {
        Collider::State& st = *c.state_;
        if (!st.registered) return;
        Detach(c);
        st.registered = false;
        Unfollow(c.transform());
        Collider* last = colliders.back();
        colliders[st.index] = last;
        last->state_->index = st.index;
        colliders.pop_back();
        // Its touches end now; the other sides hear of it at the next contact dispatch.
        for (std::size_t i = 0; i < touching.size();) {
            Touch& tc = touching[i];
            if (tc.a != &c && tc.b != &c) {
                ++i;
                continue;
            }
            if (tc.announced) {
                Collider* other = tc.a == &c ? tc.b : tc.a;
                pendingEnds.push_back(
                    {Ref<Collider>(other), Ref<Collider>(&c), Kind::EndOneSided, tc.trigger, 0, 0, {}, {}});
            }
            touching.erase(touching.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // ---- keeping Bullet where the transforms are

    void SyncBody(Rigidbody& rb) {
        Rigidbody::State& st = *rb.state_;
        const Transform& t = rb.transform();
        const int layer = rb.gameObject().layer();
        if (t.version() == st.syncedVersion && layer == st.layer) return;
        btRigidBody& b = st.body;
        b.setWorldTransform(ToBt(t.position(), t.rotation()));
        if (!rb.kinematic_) b.setInterpolationWorldTransform(b.getWorldTransform());
        b.updateInertiaTensor();
        st.syncedVersion = t.version();
        if (layer != st.layer) {
            st.layer = layer;
            ReaddBody(rb);
        } else {
            dynamics.updateSingleAabb(&b);
        }
    }

    // `afterWrite`: after the step wrote the bodies' poses, compound members only refresh their
    // world boxes (their place in the body did not change).
    void SyncCollider(Collider& c, bool afterWrite) {
        Collider::State& st = *c.state_;
        const uint32_t version = c.transform().version();
        const int layer = c.gameObject().layer();
        if (version == st.syncedVersion && layer == st.layer && !st.dirty) return;
        const Vector3 oldHalf = st.half;
        ColliderPose(c, st.pos, st.rot, st.half, st.degenerate);
        const bool resized = !(oldHalf == st.half) || st.dirty;
        st.syncedVersion = version;
        st.dirty = false;
        const bool relayered = layer != st.layer;
        st.layer = layer;
        if (st.compoundIndex >= 0) {
            if (afterWrite) return;
            Rigidbody& rb = *st.body;
            Rigidbody::State& bs = *rb.state_;
            const btTransform local = LocalInBody(rb, st.pos, st.rot);
            const bool moved = !(local.getOrigin() - st.local.getOrigin()).fuzzyZero() ||
                               std::fabs(std::fabs(local.getRotation().dot(st.local.getRotation())) - 1) > 1e-7f;
            if (!moved && !resized) return;
            st.local = local;
            if (resized) SetBox(st.shape, st.half);
            bs.compound.updateChildTransform(st.compoundIndex, local, false);
            bs.massDirty = true;
            return;
        }
        if (resized) SetBox(st.shape, st.half);
        st.object.setWorldTransform(ToBt(st.pos, st.rot));
        st.object.setInterpolationWorldTransform(st.object.getWorldTransform());
        if (relayered) {
            dynamics.removeCollisionObject(&st.object);
            dynamics.addCollisionObject(&st.object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
            st.object.forceActivationState(ISLAND_SLEEPING);
        } else {
            dynamics.updateSingleAabb(&st.object);
        }
    }

    // Brings Bullet to where the transforms that changed since the last sync are (a parent comes
    // before its children on the list, so a body before the colliders under it).
    void Sync(bool afterWrite) {
        if (pairsStale) RemakePairs();
        for (std::size_t i = 0; i < moved.size(); ++i) {
            Transform& t = *moved[i];
            t.ClearMoved();
            GameObject& go = t.gameObject();
            for (std::size_t k = 0; k < go.componentCount(); ++k) {
                Component* comp = go.componentAt(k);
                if (auto* c = dynamic_cast<Collider*>(comp)) {
                    if (c->state_->registered) SyncCollider(*c, afterWrite);
                } else if (auto* rb = dynamic_cast<Rigidbody*>(comp)) {
                    if (!afterWrite && rb->state_->registered) SyncBody(*rb);
                }
            }
        }
        moved.clear();
        if (!afterWrite)
            for (Rigidbody* rb : bodies)
                if (rb->state_->massDirty) UpdateMass(*rb);
    }

    // ---- the step

    void BeginStep() {
        // Whatever moved a body since the last step was a teleport: the step starts from there.
        for (Rigidbody* rb : bodies) {
            Rigidbody::State& st = *rb->state_;
            const Transform& t = rb->transform();
            st.pos0 = t.position();
            st.rot0 = t.rotation();
            st.fresh = false;
        }
        stepBegun = true;
    }

    void Simulate(float dt) {
        if (!stepBegun) BeginStep();
        stepBegun = false;
        Sync(false);
        for (Rigidbody* rb : bodies) {
            Rigidbody::State& st = *rb->state_;
            const Transform& t = rb->transform();
            st.preStepPos = t.position();
            st.preStepRot = t.rotation();
            if (st.fresh) {
                // Taken from a pool and placed inside a physics-step hook: not a motion from
                // wherever it was before.
                st.pos0 = st.preStepPos;
                st.rot0 = st.preStepRot;
                st.fresh = false;
            }
            if (rb->kinematic_) continue;
            btRigidBody& b = st.body;
            const float invMass = 1.0f / rb->mass_;
            btVector3 v = b.getLinearVelocity() +
                          ToBt(rb->pendingForce_ * invMass + rb->pendingAcceleration_) * dt * b.getLinearFactor();
            btVector3 w = b.getAngularVelocity() + (b.getInvInertiaTensorWorld() * ToBt(rb->pendingTorque_) +
                                                    ToBt(rb->pendingAngularAcceleration_)) *
                                                       dt * b.getAngularFactor();
            rb->pendingForce_ = rb->pendingAcceleration_ = rb->pendingTorque_ = rb->pendingAngularAcceleration_ = {};
            if (rb->drag_ > 0) v /= 1.0f + rb->drag_ * dt;
            if (rb->angularDrag_ > 0) w /= 1.0f + rb->angularDrag_ * dt;
            b.setLinearVelocity(v);
            b.setAngularVelocity(w);
        }
        dynamics.stepSimulation(dt, 0, dt);
        for (Rigidbody* rb : bodies) {
            Rigidbody::State& st = *rb->state_;
            Transform& t = rb->transform();
            if (!rb->kinematic_) {
                btRigidBody& b = st.body;
                const RigidbodyConstraints c = rb->constraints_;
                Vector3 p = FromBt(b.getWorldTransform().getOrigin());
                Quaternion q = FromBt(b.getWorldTransform().getRotation());
                if (HasConstraints(c, RigidbodyConstraints::FreezePositionX)) p.x = st.preStepPos.x;
                if (HasConstraints(c, RigidbodyConstraints::FreezePositionY)) p.y = st.preStepPos.y;
                if (HasConstraints(c, RigidbodyConstraints::FreezePositionZ)) p.z = st.preStepPos.z;
                if (HasConstraints(c, RigidbodyConstraints::FreezeRotation)) q = st.preStepRot;
                if (c != RigidbodyConstraints::None) {
                    b.setWorldTransform(ToBt(p, q));
                    b.setInterpolationWorldTransform(b.getWorldTransform());
                }
                const btVector3 w = b.getAngularVelocity();
                const float wl = w.length();
                if (wl > rb->maxAngularVelocity_ && wl > 0) b.setAngularVelocity(w * (rb->maxAngularVelocity_ / wl));
                t.SetPosition(p);
                t.SetRotation(q);
                st.pos1 = t.position();
                st.rot1 = t.rotation();
            } else {
                st.pos1 = st.preStepPos;
                st.rot1 = st.preStepRot;
            }
            st.syncedVersion = st.stepVersion = t.version();
        }
        Sync(true);
        // The bodies' new bounds: the broadphase adds the pairs they now overlap as it takes them
        // (it collides a moved proxy at once). Pairs that stopped overlapping are dropped by the
        // next step's own pass; until then the exact box tests below find them apart. So the
        // broadphase runs once per step, inside Bullet's step.
        dynamics.updateAabbs();
        FindTouches();
        Dispatch();
    }

    // ---- touches

    bool Reportable(const Collider& a, const Collider& b) const {
        const Rigidbody* ba = a.state_->body;
        const Rigidbody* bb = b.state_->body;
        if ((!ba && !bb) || ba == bb) return false;
        if (!a.state_->registered || !b.state_->registered) return false;
        if (a.state_->degenerate || b.state_->degenerate) return false;
        return LayersCollide(a.gameObject().layer(), b.gameObject().layer());
    }

    std::size_t FindTouch(const std::vector<Touch>& v, uint64_t ka, uint64_t kb) const {
        Touch key{nullptr, nullptr, ka, kb, false, false, {}, {}};
        auto it = std::lower_bound(v.begin(), v.end(), key);
        if (it != v.end() && it->ka == ka && it->kb == kb) return static_cast<std::size_t>(it - v.begin());
        return v.size();
    }

    void TestPair(Collider& c0, Collider& c1) {
        if (!Reportable(c0, c1)) return;
        Collider* a = &c0;
        Collider* b = &c1;
        if (a->instanceId() > b->instanceId()) std::swap(a, b);
        const Box ba = BoxOf(*a), bb = BoxOf(*b);
        Vector3 axis;
        const float sep = Separation(ba, bb, kContactHoldDistance, axis);
        const uint64_t ka = a->instanceId(), kb = b->instanceId();
        if (sep > kContactHoldDistance) return;
        if (sep > 0 && FindTouch(touching, ka, kb) == touching.size()) return;
        // The middle of the overlap of the two boxes' bounds.
        const Vector3 ea = BoundsExtent(ba), eb = BoundsExtent(bb);
        const Vector3 lo{std::max(ba.c.x - ea.x, bb.c.x - eb.x), std::max(ba.c.y - ea.y, bb.c.y - eb.y),
                         std::max(ba.c.z - ea.z, bb.c.z - eb.z)};
        const Vector3 hi{std::min(ba.c.x + ea.x, bb.c.x + eb.x), std::min(ba.c.y + ea.y, bb.c.y + eb.y),
                         std::min(ba.c.z + ea.z, bb.c.z + eb.z)};
        found.push_back({a, b, ka, kb, a->trigger_ || b->trigger_, false, (lo + hi) * 0.5f, axis});
    }

    static void CollidersOf(const btCollisionObject* o, Collider* const*& first, std::size_t& n, Collider*& single) {
        if (o->getUserIndex() == kBodyObject) {
            const auto& m = static_cast<Rigidbody*>(o->getUserPointer())->state_->members;
            first = m.data();
            n = m.size();
        } else {
            single = static_cast<Collider*>(o->getUserPointer());
            first = &single;
            n = 1;
        }
    }

    void FindTouches() {
        found.clear();
        btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            const auto* o0 = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            const auto* o1 = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            Collider* const* l0;
            Collider* const* l1;
            std::size_t n0, n1;
            Collider* s0 = nullptr;
            Collider* s1 = nullptr;
            CollidersOf(o0, l0, n0, s0);
            CollidersOf(o1, l1, n1, s1);
            for (std::size_t x = 0; x < n0; ++x)
                for (std::size_t y = 0; y < n1; ++y) TestPair(*l0[x], *l1[y]);
        }
        std::sort(found.begin(), found.end());
    }

    static bool Live(const Ref<Collider>& c) { return c.get() && c->state_->registered; }

    // Runs the hook of `kind` on the components of `self`'s object (and of its body's object).
    static void Deliver(Collider& self, Collider& other, Kind kind, bool trigger, Vector3 point, Vector3 normal) {
        Contact ct;
        ct.gameObject = &other.gameObject();
        ct.collider = &other;
        ct.thisCollider = &self;
        ct.point = point;
        ct.normal = normal;
        ct.isTrigger = trigger;
        GameObject* targets[2] = {&self.gameObject(), nullptr};
        if (Rigidbody* rb = self.state_->body)
            if (&rb->gameObject() != targets[0]) targets[1] = &rb->gameObject();
        for (GameObject* go : targets) {
            if (!go) continue;
            for (std::size_t i = 0; i < go->componentCount(); ++i) {
                Component* comp = go->componentAt(i);
                if (!comp->isActiveAndEnabled()) continue;
                if (kind == Kind::Begin)
                    trigger ? comp->OnTriggerContact(ct) : comp->OnContact(ct);
                else
                    trigger ? comp->OnTriggerContactEnd(ct) : comp->OnContactEnd(ct);
            }
        }
    }

    void RunPendingEnds() {
        for (std::size_t i = 0; i < pendingEnds.size(); ++i) {
            Event& e = pendingEnds[i];
            Collider* self = e.a.get();
            Collider* gone = e.b.get();
            if (self && gone && self->state_->registered) Deliver(*self, *gone, Kind::End, e.trigger, {}, {});
        }
        pendingEnds.clear();
    }

    void Dispatch() {
        events.clear();
        std::size_t i = 0, j = 0;
        auto end = [&](const Touch& t) {
            events.push_back({Ref<Collider>(t.a), Ref<Collider>(t.b), Kind::End, t.trigger, t.ka, t.kb, {}, {}});
        };
        auto begin = [&](const Touch& t) {
            events.push_back(
                {Ref<Collider>(t.a), Ref<Collider>(t.b), Kind::Begin, t.trigger, t.ka, t.kb, t.point, t.normal});
        };
        while (i < touching.size() || j < found.size()) {
            if (j == found.size() || (i < touching.size() && touching[i] < found[j])) {
                end(touching[i++]);
            } else if (i == touching.size() || found[j] < touching[i]) {
                begin(found[j++]);
            } else {
                if (touching[i].trigger != found[j].trigger) {
                    end(touching[i]);
                    begin(found[j]);
                } else {
                    found[j].announced = true;
                }
                ++i;
                ++j;
            }
        }
        touching.swap(found);
        found.clear();

        RunPendingEnds();
        for (std::size_t k = 0; k < events.size(); ++k) {
            const Event& e = events[k];
            if (e.kind != Kind::End) continue;
            if (Live(e.a) && e.b.get()) Deliver(*e.a, *e.b, Kind::End, e.trigger, {}, {});
            if (Live(e.b) && e.a.get()) Deliver(*e.b, *e.a, Kind::End, e.trigger, {}, {});
        }
        for (std::size_t k = 0; k < events.size(); ++k) {
            const Event& e = events[k];
            if (e.kind != Kind::Begin) continue;
            if (!Live(e.a) || !Live(e.b)) continue;
            const std::size_t at = FindTouch(touching, e.ka, e.kb);
            if (at == touching.size() || touching[at].announced) continue;
            touching[at].announced = true;
            Deliver(*e.a, *e.b, Kind::Begin, e.trigger, e.point, e.normal);
            if (Live(e.b) && e.a.get()) Deliver(*e.b, *e.a, Kind::Begin, e.trigger, e.point, -e.normal);
        }
        // Touches the last step found but whose begin hooks could not run (a side left first)
        // were removed with it; anything still unannounced is announced now.
        for (Touch& t : touching) t.announced = true;
        RunPendingEnds();
        events.clear();
    }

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

    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit) {
        const Vector3 dir = direction.Normalized();
        if (dir.SqrLength() == 0 || !(maxDistance >= 0)) return false;
        maxDistance = std::min(maxDistance, kMaxRayDistance);
        Sync(false);
        RayCallback cb;
        cb.origin = origin;
        cb.dir = dir;
        cb.maxDistance = maxDistance;
        cb.best = maxDistance;
        cb.mask = layerMask;
        const btVector3 d = ToBt(dir);
        for (int i = 0; i < 3; ++i) cb.m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[i];
        for (int i = 0; i < 3; ++i) cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
        cb.m_lambda_max = maxDistance;
        broadphase.rayTest(ToBt(origin), ToBt(origin + dir * maxDistance), cb);
        if (!cb.bestCollider) return false;
        if (hit) {
            hit->distance = cb.best;
            hit->point = origin + dir * cb.best;
            hit->normal = cb.bestNormal;
            hit->collider = cb.bestCollider;
            hit->gameObject = &cb.bestCollider->gameObject();
        }
        return true;
    }

    bool InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot) const {
        const Transform* cur = &t;
        const Rigidbody* rb = nullptr;
        for (; cur; cur = cur->parent()) {
            const auto it = bodyByTransform.find(cur);
            if (it != bodyByTransform.end() && it->second->state_->registered) {
                rb = it->second;
                break;
            }
        }
        if (!rb || rb->kinematic_) return false;
        const Rigidbody::State& st = *rb->state_;
        if (cur->version() != st.stepVersion) return false;
        alpha = Clamp01(alpha);
        const Vector3 bp = Vector3::Lerp(st.pos0, st.pos1, alpha);
        const Quaternion br = Quaternion::Slerp(st.rot0, st.rot1, alpha);
        if (cur == &t) {
            pos = bp;
            rot = br;
            return true;
        }
        const Quaternion inv = st.rot1.Inverse();
        pos = bp + br * (inv * (t.position() - st.pos1));
        rot = (br * (inv * t.rotation())).Normalized();
        return true;
    }

    void SetGravity(Vector3 g) {
        gravity = g;
        dynamics.setGravity(ToBt(g));
        for (Rigidbody* rb : bodies) ApplyGravity(*rb);
    }

    void SetLayerCollision(int a, int b, bool collide) {
        if (a < 0 || a >= 32 || b < 0 || b >= 32 || LayersCollide(a, b) == collide) return;
        if (collide) {
            rows[a] |= 1u << b;
            rows[b] |= 1u << a;
        } else {
            rows[a] &= ~(1u << b);
            rows[b] &= ~(1u << a);
        }
        pairsStale = true;
    }

    // Pairs are filtered when the broadphase makes them: after a change of the matrix, make them
    // again (once, however many entries changed).
    void RemakePairs() {
        pairsStale = false;
        for (Rigidbody* rb : bodies) ReaddBody(*rb);
        for (Collider* c : colliders) {
            Collider::State& st = *c->state_;
            if (!st.inWorld) continue;
            dynamics.removeCollisionObject(&st.object);
            dynamics.addCollisionObject(&st.object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
            st.object.forceActivationState(ISLAND_SLEEPING);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Collider

Collider::~Collider() {
    if (state_->registered || state_->added) world().physics().impl_->Forget(*this);
}

void Collider::OnEnabled() { world().physics().impl_->AddCollider(*this); }
void Collider::OnDisabled() { world().physics().impl_->RemoveCollider(*this); }
void Collider::OnDestroyed() { world().physics().impl_->Forget(*this); }

void Collider::ShapeChanged() {
    state_->dirty = true;
    transform().NotifyFollower();
}

void Collider::SetTrigger(bool on) {
    if (trigger_ == on) return;
    trigger_ = on;
    if (state_->registered) world().physics().impl_->Reattach(*this);
}

void Collider::SetContactResponse(bool on) {
    if (response_ == on) return;
    response_ = on;
    if (state_->registered) world().physics().impl_->Reattach(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return state_->registered ? state_->body : nullptr; }

void BoxCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}

void BoxCollider::SetSize(Vector3 s) {
    size_ = s;
    ShapeChanged();
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

Rigidbody::~Rigidbody() {
    if (state_->registered || state_->added) world().physics().impl_->Forget(*this);
}

void Rigidbody::OnEnabled() { world().physics().impl_->AddBody(*this); }
void Rigidbody::OnDisabled() { world().physics().impl_->RemoveBody(*this); }
void Rigidbody::OnDestroyed() { world().physics().impl_->Forget(*this); }

void Rigidbody::SetMass(float m) {
    mass_ = std::max(m, 0.0001f);
    if (state_->registered) world().physics().impl_->UpdateMass(*this);
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (state_->registered) world().physics().impl_->ApplyGravity(*this);
}

void Rigidbody::SetKinematic(bool on) {
    if (kinematic_ == on) return;
    if (!state_->registered) {
        kinematic_ = on;
        return;
    }
    PhysicsWorld& pw = *world().physics().impl_;
    pw.RemoveBody(*this);
    kinematic_ = on;
    pw.AddBody(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    const btVector3 lf = PhysicsWorld::LinearFactor(c), af = PhysicsWorld::AngularFactor(c);
    if (state_->registered) {
        btRigidBody& b = state_->body;
        b.setLinearFactor(lf);
        b.setAngularFactor(af);
        b.setLinearVelocity(b.getLinearVelocity() * lf);
        b.setAngularVelocity(b.getAngularVelocity() * af);
    } else {
        velocity_ = FromBt(ToBt(velocity_) * lf);
        angularVelocity_ = FromBt(ToBt(angularVelocity_) * af);
    }
}

Vector3 Rigidbody::velocity() const {
    return state_->registered ? FromBt(state_->body.getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    const btVector3 masked = ToBt(v) * PhysicsWorld::LinearFactor(constraints_);
    if (state_->registered) {
        if (!kinematic_) state_->body.setLinearVelocity(masked);
    } else {
        velocity_ = FromBt(masked);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    return state_->registered ? FromBt(state_->body.getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    btVector3 masked = ToBt(w) * PhysicsWorld::AngularFactor(constraints_);
    const float l = masked.length();
    if (l > maxAngularVelocity_ && l > 0) masked *= maxAngularVelocity_ / l;
    if (state_->registered) {
        if (!kinematic_) state_->body.setAngularVelocity(masked);
    } else {
        angularVelocity_ = FromBt(masked);
    }
}

void Rigidbody::SetMaxAngularVelocity(float w) { maxAngularVelocity_ = std::max(w, 0.0f); }

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            pendingAcceleration_ += force;
            break;
        case ForceMode::Impulse:
            SetVelocity(velocity() + force / mass_);
            break;
        case ForceMode::VelocityChange:
            SetVelocity(velocity() + force);
            break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            pendingTorque_ += torque;
            break;
        case ForceMode::Acceleration:
            pendingAngularAcceleration_ += torque;
            break;
        case ForceMode::Impulse:
            if (state_->registered) {
                const btRigidBody& b = state_->body;
                SetAngularVelocity(angularVelocity() + FromBt(b.getInvInertiaTensorWorld() * ToBt(torque)));
            } else {
                pendingAngularImpulse_ += torque;
            }
            break;
        case ForceMode::VelocityChange:
            SetAngularVelocity(angularVelocity() + torque);
            break;
    }
}

void Rigidbody::SetDrag(float d) { drag_ = std::max(d, 0.0f); }
void Rigidbody::SetAngularDrag(float d) { angularDrag_ = std::max(d, 0.0f); }

// ---------------------------------------------------------------------------------------------
// Physics

Physics::Physics(World& world) : impl_(std::make_unique<PhysicsWorld>(world)) {}
Physics::~Physics() = default;

Vector3 Physics::gravity() const { return impl_->gravity; }
void Physics::SetGravity(Vector3 g) { impl_->SetGravity(g); }
void Physics::SetLayerCollision(int a, int b, bool collide) { impl_->SetLayerCollision(a, b, collide); }
bool Physics::LayersCollide(int a, int b) const { return impl_->LayersCollide(a, b); }

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit) {
    return impl_->Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot) const {
    return impl_->InterpolatedPose(t, alpha, pos, rot);
}

void Physics::BeginStep() { impl_->BeginStep(); }
void Physics::Simulate(float dt) { impl_->Simulate(dt); }

}  // namespace sb
