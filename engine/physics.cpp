// The physics service on Bullet: bodies and colliders mirrored into a Bullet world, fixed colliders
// that follow their transforms, exact box tests for touches and rays, contact hooks after the step.
//
// Bullet does the broadphase, the integration and the solver. Touches and ray hits are decided
// here with exact box tests on the poses the transforms hold after the step: Bullet's contact
// manifolds report touches with positive distances and keep them for steps after the boxes part.
#include "engine/physics_world.h"

namespace sb {

Collider::Collider() : Component(Family::Collider), state_(std::make_unique<State>()) {}
Rigidbody::Rigidbody() : state_(std::make_unique<State>()) {}

const std::string& Contact::tag() const { return gameObject->tag(); }

// ---------------------------------------------------------------------------------------------
// The Bullet mirror: bodies, colliders, keeping Bullet where the transforms are, the step

btDefaultCollisionConstructionInfo PhysicsWorld::PoolSizes() {
    // When one of these pools is used up, Bullet takes further elements from its general
    // allocator, so the sizes are not limits on contacts.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

PhysicsWorld::PhysicsWorld(World& w) : world(w) {
    // At the start every layer collides with every other. The filter and the near callback are set
    // before any object joins, because Bullet asks the filter at the moment it makes a pair.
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
    // Bullet counts penetration as a negative distance: overlaps deeper than 0.01 are corrected by
    // the split impulse, shallower ones still through the velocity.
    dynamics.getSolverInfo().m_splitImpulsePenetrationThreshold = -0.01f;
    // A moving leaf is widened ahead of its motion by 0.3 of its half size: the running body then
    // updates its leaf and walks the trees every few steps rather than every step.
    broadphase.setVelocityPrediction(0.3f);
    // Room made up front, so that ordinary steps do not grow these lists.
    touching.reserve(64);
    found.reserve(64);
    moved.reserve(512);
    events.reserve(64);
    pendingEnds.reserve(16);
}

// Moves a proxy's bounds and looks for new pairs. A proxy in `carried` goes through Bullet's full
// path; any other is tested only against the carried ones, so moving a fixed collider does not
// search the tree of all the other fixed ones.
void PhysicsWorld::Broadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                       btDispatcher* d) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (std::find(carried.begin(), carried.end(), proxy) != carried.end()) {
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, d);
        return;
    }
    // Bullet updates the tree and the stage lists; with its collisions deferred it walks no tree.
    // The same leaf tests then run against the objects that carry a body, which are few.
    // It asks for a cleanup exactly when the leaf moved enough to look for pairs.
    const bool deferred = m_deferedcollide, cleanup = m_needcleanup;
    m_deferedcollide = true;
    m_needcleanup = false;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, d);
    const bool leafMoved = m_needcleanup;
    m_deferedcollide = deferred;
    m_needcleanup = cleanup || leafMoved;
    // If collisions were already deferred, Bullet will look for the pairs itself later. If the
    // leaf did not move, no new overlap can have come from it.
    if (deferred || !leafMoved) return;
    for (btDbvtProxy* c : carried) {
        if (!Intersect(c->leaf->volume, proxy->leaf->volume)) continue;
        m_paircache->addOverlappingPair(c, proxy);
        ++m_newpairs;
    }
}

// Pairs in which either side gives no contact response, such as triggers, skip Bullet's narrow
// phase: they need no contacts for the solver, and touches are found by the box tests after the
// step.
void PhysicsWorld::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!o0->hasContactResponse() || !o1->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

// Gives the collider's world box: its centre, rotation and half extents. A size of 2 under a scale
// of -1.5 gives a half extent of 1.5, since the sign is dropped.
void PhysicsWorld::ColliderPose(const Collider& c, Vector3& pos, Quaternion& rot, Vector3& half, bool& degenerate) {
    Vector3 center, size;
    c.LocalBox(center, size);
    const Transform& t = c.transform();
    const Vector3 scale = t.lossyScale();
    rot = t.rotation();
    pos = t.position() + rot * Vector3::Scale(center, scale);
    half = Abs(Vector3::Scale(size, scale)) * 0.5f;
    // Noted before the clamp on the next line, which would hide that the box was too thin. The
    // clamp keeps Bullet from being handed a flat or empty box.
    degenerate = half.x < kMinHalfExtent || half.y < kMinHalfExtent || half.z < kMinHalfExtent;
    half = {std::max(half.x, kMinHalfExtent), std::max(half.y, kMinHalfExtent), std::max(half.z, kMinHalfExtent)};
}

// A body whose only collider sits exactly on it uses the plain box and avoids the extra layer of a
// compound. A quaternion with w = 1 or w = -1 is no rotation either way, hence the double fabs.
btCollisionShape* PhysicsWorld::BodyShape(Rigidbody::State& st) {
    if (st.members.size() == 1) {
        Collider::State& m = *st.members[0]->state_;
        if (m.local.getOrigin().fuzzyZero() && std::fabs(std::fabs(m.local.getRotation().getW()) - 1) < 1e-6f)
            return &m.shape;
    }
    return &st.compound;
}

// Brings Bullet's shape, mass and inertia in line with the body's members and settings. Called
// whenever members join, leave, move within the body or change size.
void PhysicsWorld::UpdateMass(Rigidbody& rb) {
    Rigidbody::State& st = *rb.state_;
    btRigidBody& b = st.body;
    // The compound's bounds have to be taken again here because SyncCollider moves children
    // without updating them.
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
        // Setting a mass of 0 makes Bullet mark the body static, so the flags are put right after
        // setMassProps, not before.
        b.setCollisionFlags((b.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        btVector3 inertia(0, 0, 0);
        // Without a collider the inertia stays zero, which Bullet reads as a body that cannot be
        // turned by torques.
        if (st.compound.getNumChildShapes() > 0) shape->calculateLocalInertia(rb.mass_, inertia);
        b.setMassProps(rb.mass_, inertia);
        b.setCollisionFlags(b.getCollisionFlags() &
                            ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
    }
    // The world-space inverse inertia depends on the new values and on the rotation, and Simulate
    // reads it before Bullet's step.
    b.updateInertiaTensor();
    st.massDirty = false;
    if (st.registered) dynamics.updateSingleAabb(&b);
}

// `added` mirrors whether the object is in the Bullet world. It is cleared here, so a second call
// does nothing. Bodies and plain collision objects need different removal calls.
void PhysicsWorld::Leave(btCollisionObject& o, bool& added) {
    if (!added) return;
    if (btRigidBody* b = btRigidBody::upcast(&o))
        dynamics.removeRigidBody(b);
    else
        dynamics.removeCollisionObject(&o);
    added = false;
}

// Goes further than RemoveBody: it also drops the entry in the transform lookup, and takes the
// body out of Bullet even if it was no longer registered. Repeating it is harmless.
void PhysicsWorld::Forget(Rigidbody& rb) {
    RemoveBody(rb);
    Rigidbody::State& st = *rb.state_;
    if (st.added) dynamics.removeRigidBody(&st.body);
    st.added = false;
    bodyByTransform.erase(&rb.transform());
}

void PhysicsWorld::Forget(Collider& c) {
    RemoveCollider(c);
    Collider::State& st = *c.state_;
    if (st.added) dynamics.removeCollisionObject(&st.object);
    st.added = false;
}

// Puts a body into the simulation from its transform and stored velocities, then lets the
// colliders below it join. Does nothing if it is already registered.
void PhysicsWorld::AddBody(Rigidbody& rb) {
    Rigidbody::State& st = *rb.state_;
    if (st.registered) return;
    btRigidBody& b = st.body;
    b.setUserPointer(&rb);
    b.setUserIndex(kBodyObject);
    // Without this flag addRigidBody would give the body the world's gravity; ApplyGravity sets it
    // per body instead.
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Bullet's damping is off because Simulate applies the drag itself.
    b.setDamping(0, 0);
    const Transform& t = rb.transform();
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    b.setWorldTransform(ToBt(p, q));
    // Both poses must agree, or Bullet could take the gap between them for motion.
    b.setInterpolationWorldTransform(b.getWorldTransform());
    b.setLinearFactor(LinearFactor(rb.constraints_));
    b.setAngularFactor(AngularFactor(rb.constraints_));
    UpdateMass(rb);
    // While a body is out of the simulation its velocities live in the Rigidbody fields, where
    // RemoveBody leaves them. The factors drop the parts along frozen axes.
    b.setLinearVelocity(rb.kinematic_ ? btVector3(0, 0, 0) : ToBt(rb.velocity_) * b.getLinearFactor());
    b.setAngularVelocity(rb.kinematic_ ? btVector3(0, 0, 0) : ToBt(rb.angularVelocity_) * b.getAngularFactor());
    b.clearForces();
    // Has to be set before the colliders are reattached at the end, since FindBody accepts only
    // registered bodies.
    st.registered = true;
    st.index = bodies.size();
    bodies.push_back(&rb);
    rb.transform().AddFollower(this);
    bodyByTransform[&t] = &rb;
    st.layer = rb.gameObject().layer();
    if (!st.added) {
        // Group and mask let everything through; which pairs are made is left to the overlap
        // filter set in the constructor.
        dynamics.addRigidBody(&b, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        st.added = true;
    }
    // Forced, because the plain setter does not replace the DISABLE_SIMULATION state that
    // RemoveBody leaves behind. Bodies stay awake as long as they are registered.
    b.forceActivationState(DISABLE_DEACTIVATION);
    dynamics.updateSingleAabb(&b);
    ApplyGravity(rb);
    // Marks the pose as already known, so the next Sync does not write it again. The start and end
    // poses are equal too, so interpolation holds still until the first step.
    st.syncedVersion = st.stepVersion = t.version();
    st.pos0 = st.pos1 = p;
    st.rot0 = st.rot1 = q;
    st.fresh = true;
    if (!rb.kinematic_ && rb.pendingAngularImpulse_.SqrLength() > 0) {
        b.setAngularVelocity(b.getAngularVelocity() +
                             (b.getInvInertiaTensorWorld() * ToBt(rb.pendingAngularImpulse_)) * b.getAngularFactor());
    }
    rb.pendingAngularImpulse_ = {};
    // Colliders at or under the body join it.
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        Collider& c = *colliders[i];
        if (c.transform().IsChildOf(t)) Reattach(c);
    }
}

// Takes a body out of the simulation but keeps its velocities for a later AddBody. Its colliders
// then find the next body above them or become fixed ones.
void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    Rigidbody::State& st = *rb.state_;
    if (!st.registered) return;
    btRigidBody& b = st.body;
    // Read first, because the lines below set Bullet's velocities to zero.
    rb.velocity_ = FromBt(b.getLinearVelocity());
    rb.angularVelocity_ = FromBt(b.getAngularVelocity());
    st.registered = false;
    Unfollow(rb.transform());
    b.forceActivationState(DISABLE_SIMULATION);
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.clearForces();
    Leave(b, st.added);
    SB_ASSERT(st.index < bodies.size() && bodies[st.index] == &rb, "a body index that does not lead back to its body");
    // The last body fills the gap, so removal does not shift the list. Removing A from [A, B, C]
    // leaves [C, B], with C's index now 0. Removing the last one assigns it to itself.
    Rigidbody* last = bodies.back();
    bodies[st.index] = last;
    last->state_->index = st.index;
    bodies.pop_back();
    // By now the body is unregistered, so FindBody passes over it when these colliders look for
    // their new owner.
    for (std::size_t i = 0; i < colliders.size(); ++i)
        if (colliders[i]->state_->body == &rb) Reattach(*colliders[i]);
}

// Bullet asks the overlap filter only when a pair is made. Leaving and joining again drops the old
// pairs and has the filter decide afresh, for instance after a layer change.
void PhysicsWorld::ReaddBody(Rigidbody& rb) {
    btRigidBody& b = rb.state_->body;
    dynamics.removeRigidBody(&b);
    dynamics.addRigidBody(&b, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    b.forceActivationState(DISABLE_DEACTIVATION);
    ApplyGravity(rb);
}

// Finds the nearest running body, starting at the collider's own object and going up. Null means
// that the collider is a fixed one.
Rigidbody* PhysicsWorld::FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        for (std::size_t i = 0; i < go.componentCount(); ++i)
            if (auto* rb = ComponentAs<Rigidbody>(go.componentAt(i)))
                if (rb->state_->registered) return rb;
    }
    return nullptr;
}

// Gives a collider its place in Bullet. A solid one with a body becomes a child of the body's
// compound; one without a body, a trigger or one without response gets a collision object of its
// own. A trigger under a body still records that body in `body`.
void PhysicsWorld::Attach(Collider& c) {
    Collider::State& st = *c.state_;
    Rigidbody* rb = FindBody(c);
    st.body = rb;
    ColliderPose(c, st.pos, st.rot, st.half, st.degenerate);
    SetBox(st.shape, st.half);
    st.syncedVersion = c.transform().version();
    st.layer = c.gameObject().layer();
    st.dirty = false;
    NoteRayBound(c);
    if (rb && !c.trigger_ && c.response_) {
        Rigidbody::State& bs = *rb->state_;
        st.local = LocalInBody(*rb, st.pos, st.rot);
        bs.compound.addChildShape(st.local, &st.shape);
        // A collider's place in `members` must equal its child index in the compound. Both grow at
        // the end here, and Detach shrinks both the same way.
        st.compoundIndex = static_cast<int>(bs.members.size());
        bs.members.push_back(&c);
        // A new child changes the inertia, and may change which shape the body uses.
        UpdateMass(*rb);
        return;
    }
    btCollisionObject& o = st.object;
    o.setCollisionShape(&st.shape);
    o.setUserPointer(&c);
    o.setUserIndex(kColliderObject);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // NearCallback reads this flag and skips such objects.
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

// Undoes Attach on whichever side the collider is: a compound index of 0 or more means it is part
// of a body, inWorld means it has its own object. Neither being set is allowed and leaves only the
// body pointer to clear.
void PhysicsWorld::Detach(Collider& c) {
    Collider::State& st = *c.state_;
    if (st.compoundIndex >= 0) {
        Rigidbody& rb = *st.body;
        Rigidbody::State& bs = *rb.state_;
        const int i = st.compoundIndex;
        SB_ASSERT(static_cast<std::size_t>(i) < bs.members.size() && bs.members[static_cast<std::size_t>(i)] == &c,
                  "a compound index that does not lead back to its collider");
        // The compound moves its last child into the freed slot; the members follow.
        bs.compound.removeChildShapeByIndex(i);
        // With three members, removing index 0 moves member 2 to index 0, in the compound and in
        // the list alike. If the two fell out of step, later calls would move or remove the wrong
        // child.
        Collider* last = bs.members.back();
        bs.members[static_cast<std::size_t>(i)] = last;
        last->state_->compoundIndex = i;
        bs.members.pop_back();
        SB_ASSERT(static_cast<std::size_t>(bs.compound.getNumChildShapes()) == bs.members.size(),
                  "a compound whose children and members differ");
        st.compoundIndex = -1;
        UpdateMass(rb);
    } else if (st.inWorld) {
        st.inWorld = false;
        Leave(st.object, st.added);
    }
    st.body = nullptr;
}

// Checks that indices and lists lead back to each other, which the swap-with-last removals depend
// on. Without SB_ASSERTS the body is empty.
void PhysicsWorld::Validate([[maybe_unused]] Physics& physics) {
#if SB_ASSERTS
    const PhysicsWorld& pw = *physics.impl_;
    for (std::size_t i = 0; i < pw.bodies.size(); ++i) {
        const Rigidbody::State& st = *pw.bodies[i]->state_;
        SB_ASSERT(st.registered && st.index == i, "a listed body that does not know its place");
        SB_ASSERT(static_cast<std::size_t>(st.compound.getNumChildShapes()) == st.members.size(),
                  "a compound whose children and members differ");
        for (std::size_t m = 0; m < st.members.size(); ++m)
            SB_ASSERT(st.members[m]->state_->compoundIndex == static_cast<int>(m) &&
                          st.members[m]->state_->body == pw.bodies[i],
                      "a compound member that does not know its place");
    }
    for (std::size_t i = 0; i < pw.colliders.size(); ++i) {
        const Collider::State& st = *pw.colliders[i]->state_;
        SB_ASSERT(st.registered && st.index == i, "a listed collider that does not know its place");
    }
#endif
}

void PhysicsWorld::AddCollider(Collider& c) {
    Collider::State& st = *c.state_;
    if (st.registered) return;
    st.registered = true;
    st.index = colliders.size();
    colliders.push_back(&c);
    // rayBounds runs parallel to colliders, with the same index for the same collider. The entry
    // must exist before Attach, which notes the ray bound.
    rayBounds.emplace_back();
    c.transform().AddFollower(this);
    Attach(c);
}

// Takes a collider out of Bullet and out of both parallel lists, and ends its touches. Does
// nothing if it is not registered.
void PhysicsWorld::RemoveCollider(Collider& c) {
    Collider::State& st = *c.state_;
    if (!st.registered) return;
    Detach(c);
    st.registered = false;
    Unfollow(c.transform());
    SB_ASSERT(st.index < colliders.size() && colliders[st.index] == &c,
              "a collider index that does not lead back to its collider");
    Collider* last = colliders.back();
    // The last collider moves into the gap, and its ray bound moves with it below, so that both
    // lists keep matching indices.
    colliders[st.index] = last;
    last->state_->index = st.index;
    colliders.pop_back();
    rayBounds[st.index] = rayBounds.back();
    rayBounds.pop_back();
    // Its touches end now; the other sides hear of it at the next contact dispatch.
    for (std::size_t i = 0; i < touching.size();) {
        Touch& tc = touching[i];
        if (tc.a != &c && tc.b != &c) {
            ++i;
            continue;
        }
        // Only a touch that was announced needs an end. The queued event holds references rather
        // than raw pointers because it is delivered later, when either collider may be gone.
        if (tc.announced) {
            Collider* other = tc.a == &c ? tc.b : tc.a;
            pendingEnds.push_back(
                {Ref<Collider>(other), Ref<Collider>(&c), Kind::EndOneSided, tc.trigger, 0, 0, {}, {}});
        }
        // The next touch slides into position i, so the index does not advance. Erasing in place
        // keeps the order of the rest.
        touching.erase(touching.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Carries a change of the transform or layer over to Bullet. Versions equal to the recorded one
// mean that nothing moved, including moves written by the last step itself.
void PhysicsWorld::SyncBody(Rigidbody& rb) {
    Rigidbody::State& st = *rb.state_;
    const Transform& t = rb.transform();
    const int layer = rb.gameObject().layer();
    if (t.version() == st.syncedVersion && layer == st.layer) return;
    btRigidBody& b = st.body;
    b.setWorldTransform(ToBt(t.position(), t.rotation()));
    // A dynamic body that was moved by hand jumps without gaining speed. A kinematic one keeps its
    // old interpolation pose, because Bullet derives its velocity from the distance between the
    // two.
    if (!rb.kinematic_) b.setInterpolationWorldTransform(b.getWorldTransform());
    b.updateInertiaTensor();
    st.syncedVersion = t.version();
    if (layer != st.layer) {
        st.layer = layer;
        ReaddBody(rb);
    } else {
        // Bullet's step starts by refreshing the bounds of every awake body, and bodies are
        // always awake: bounds taken here would only be taken again. A ray that walks the
        // broadphase before the step takes them first.
        st.boundsStale = true;
    }
}

void PhysicsWorld::RefreshStaleBounds() {
    for (Rigidbody* rb : bodies) {
        Rigidbody::State& st = *rb->state_;
        if (!st.boundsStale) continue;
        st.boundsStale = false;
        if (st.added) dynamics.updateSingleAabb(&st.body);
    }
}

// Brings one collider up to date if its transform, layer or shape changed. `afterWrite` is true
// for the pass after the step: the members of a body have moved with it then, so their place in
// the compound is left alone.
void PhysicsWorld::SyncCollider(Collider& c, bool afterWrite) {
    Collider::State& st = *c.state_;
    const uint32_t version = c.transform().version();
    const int layer = c.gameObject().layer();
    if (version == st.syncedVersion && layer == st.layer && !st.dirty) return;
    // Kept before ColliderPose overwrites it, so that the box shape is rebuilt only when the size
    // changed.
    const Vector3 oldHalf = st.half;
    ColliderPose(c, st.pos, st.rot, st.half, st.degenerate);
    const bool resized = !(oldHalf == st.half) || st.dirty;
    st.syncedVersion = version;
    st.dirty = false;
    const bool relayered = layer != st.layer;
    st.layer = layer;
    NoteRayBound(c);
    if (st.compoundIndex >= 0) {
        if (afterWrite) return;
        Rigidbody& rb = *st.body;
        Rigidbody::State& bs = *rb.state_;
        const btTransform local = LocalInBody(rb, st.pos, st.rot);
        // The local pose is worked out from world poses and picks up rounding noise, so tiny
        // differences do not count as a shift. The dot product is taken by size because q and -q
        // are the same rotation.
        const bool shifted = !(local.getOrigin() - st.local.getOrigin()).fuzzyZero() ||
                             std::fabs(std::fabs(local.getRotation().dot(st.local.getRotation())) - 1) > 1e-7f;
        if (!shifted && !resized) return;
        st.local = local;
        if (resized) SetBox(st.shape, st.half);
        // The false puts off recomputing the compound's bounds. massDirty makes Sync call
        // UpdateMass, which does it once for the body however many members moved.
        bs.compound.updateChildTransform(st.compoundIndex, local, false);
        bs.massDirty = true;
        return;
    }
    if (resized) SetBox(st.shape, st.half);
    st.object.setWorldTransform(ToBt(st.pos, st.rot));
    st.object.setInterpolationWorldTransform(st.object.getWorldTransform());
    // A new layer needs the filter asked again, so the object leaves and rejoins. Joining may
    // reset its activation state, so it is put back to sleep.
    if (relayered) {
        dynamics.removeCollisionObject(&st.object);
        dynamics.addCollisionObject(&st.object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        st.object.forceActivationState(ISLAND_SLEEPING);
    } else {
        dynamics.updateSingleAabb(&st.object);
    }
}

// Works through the transforms noted since the last pass, so objects that stayed still cost
// nothing. Before the step it carries everything into Bullet; after the step it only lets
// colliders follow, because the bodies' poses have just come from Bullet.
void PhysicsWorld::Sync(bool afterWrite) {
    if (pairsStale) RemakePairs();
    for (std::size_t i = 0; i < moved.size(); ++i) {
        Transform& t = *moved[i];
        t.ClearMoved();
        GameObject& go = t.gameObject();
        for (std::size_t k = 0; k < go.componentCount(); ++k) {
            Component* comp = go.componentAt(k);
            if (auto* c = ComponentAs<Collider>(comp)) {
                if (c->state_->registered) SyncCollider(*c, afterWrite);
            } else if (auto* rb = ComponentAs<Rigidbody>(comp)) {
                if (!afterWrite && rb->state_->registered) SyncBody(*rb);
            }
        }
    }
    moved.clear();
    // Done after the loop, so a body with several changed members has its mass worked out once.
    if (!afterWrite)
        for (Rigidbody* rb : bodies)
            if (rb->state_->massDirty) UpdateMass(*rb);
}

// Records where each body starts, as the pose that interpolation blends from. Moves made between
// this call and Simulate therefore show as motion, while earlier ones show as jumps.
void PhysicsWorld::BeginStep() {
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

// Runs one step: carry transforms into Bullet, apply the gathered forces and drag, step, write the
// poses back, let colliders follow, then find the touches and report them. Touches come last
// because they are judged on the final poses, and hooks must not run while the bodies are half
// updated.
void PhysicsWorld::Simulate(float dt) {
    if (!stepBegun) BeginStep();
    stepBegun = false;
    Sync(false);
    for (Rigidbody* rb : bodies) {
        Rigidbody::State& st = *rb->state_;
        const Transform& t = rb->transform();
        // Kept to restore frozen axes after the step and to serve as the end pose of kinematic
        // bodies.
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
        // Forces are divided by the mass, accelerations are not, and both last for dt. A force of
        // 10 on a mass of 2 over 0.02 s changes the velocity by 0.1.
        btVector3 v = b.getLinearVelocity() +
                      ToBt(rb->pendingForce_ * invMass + rb->pendingAcceleration_) * dt * b.getLinearFactor();
        btVector3 w = b.getAngularVelocity() + (b.getInvInertiaTensorWorld() * ToBt(rb->pendingTorque_) +
                                                ToBt(rb->pendingAngularAcceleration_)) *
                                                   dt * b.getAngularFactor();
        // These hold for one step only; a lasting push has to be added again before each step.
        rb->pendingForce_ = rb->pendingAcceleration_ = rb->pendingTorque_ = rb->pendingAngularAcceleration_ = {};
        // Dividing slows a body without turning it round, however large the drag. With drag 100
        // and dt 0.02 the speed falls to a third, where multiplying by 1 - drag * dt would give -1
        // times the speed.
        if (rb->drag_ > 0) v /= 1.0f + rb->drag_ * dt;
        if (rb->angularDrag_ > 0) w /= 1.0f + rb->angularDrag_ * dt;
        b.setLinearVelocity(v);
        b.setAngularVelocity(w);
    }
    // Zero substeps makes Bullet take one step of exactly dt, without its own clock that saves up
    // time between calls.
    dynamics.stepSimulation(dt, 0, dt);
    for (Rigidbody* rb : bodies) {
        Rigidbody::State& st = *rb->state_;
        Transform& t = rb->transform();
        if (!rb->kinematic_) {
            btRigidBody& b = st.body;
            const RigidbodyConstraints c = rb->constraints_;
            Vector3 p = FromBt(b.getWorldTransform().getOrigin());
            Quaternion q = FromBt(b.getWorldTransform().getRotation());
            // Frozen axes get back their exact value from before the step, so no drift can build
            // up on them.
            if (HasConstraints(c, RigidbodyConstraints::FreezePositionX)) p.x = st.preStepPos.x;
            if (HasConstraints(c, RigidbodyConstraints::FreezePositionY)) p.y = st.preStepPos.y;
            if (HasConstraints(c, RigidbodyConstraints::FreezePositionZ)) p.z = st.preStepPos.z;
            if (HasConstraints(c, RigidbodyConstraints::FreezeRotation)) q = st.preStepRot;
            if (c != RigidbodyConstraints::None) {
                // Bullet's copy must match the corrected pose that goes to the transform, or the
                // next step would start from a different place.
                b.setWorldTransform(ToBt(p, q));
                b.setInterpolationWorldTransform(b.getWorldTransform());
            }
            const btVector3 w = b.getAngularVelocity();
            const float wl = w.length();
            // Scales the vector so that its direction stays. With a limit of 7 and a length of 14
            // it is halved.
            if (wl > rb->maxAngularVelocity_ && wl > 0) b.setAngularVelocity(w * (rb->maxAngularVelocity_ / wl));
            t.SetPosition(p);
            t.SetRotation(q);
            // Read back rather than copied from p and q, since the way through a parent's local
            // space can round. InterpolatedPose measures child offsets from these values.
            st.pos1 = t.position();
            st.rot1 = t.rotation();
        } else {
            st.pos1 = st.preStepPos;
            st.rot1 = st.preStepRot;
        }
        // Recorded after the writes above, so that SyncBody and InterpolatedPose do not take the
        // step's own writes for a move by hand.
        st.syncedVersion = st.stepVersion = t.version();
    }
    Sync(true);
    // The bodies' new bounds: the broadphase adds the pairs they now overlap as it takes them
    // (it collides a moved proxy at once). Pairs that stopped overlapping are dropped by the
    // next step's own pass; until then the exact box tests below find them apart. So the
    // broadphase runs once per step, inside Bullet's step. Only bodies are awake (fixed colliders
    // follow their transforms through the sync), so only their bounds are refreshed here: Bullet's
    // own pass reads every object in the world.
    for (Rigidbody* rb : bodies) {
        rb->state_->boundsStale = false;
        if (rb->state_->added) dynamics.updateSingleAabb(&rb->state_->body);
    }
    FindTouches();
    Dispatch();
}

// Gives the pose to draw between the last two step poses. False, with the outputs untouched, means
// the transform has no dynamic body at or above it, or that the body was moved after the step.
// From x = 0 to x = 2, an alpha of 0.25 gives 0.5.
bool PhysicsWorld::InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot) const {
    const Transform* cur = &t;
    const Rigidbody* rb = nullptr;
    for (; cur; cur = cur->parent()) {
        const auto it = bodyByTransform.find(cur);
        // The lookup also holds bodies that are not running, since OnAttached enters them early,
        // so registration is checked too.
        if (it != bodyByTransform.end() && it->second->state_->registered) {
            rb = it->second;
            break;
        }
    }
    if (!rb || rb->kinematic_) return false;
    const Rigidbody::State& st = *rb->state_;
    // The version differs if anything has moved the body since the step; blending would then draw
    // it on the way to a place it has already left.
    if (cur->version() != st.stepVersion) return false;
    alpha = Clamp01(alpha);
    const Vector3 bp = Vector3::Lerp(st.pos0, st.pos1, alpha);
    const Quaternion br = Quaternion::Slerp(st.rot0, st.rot1, alpha);
    if (cur == &t) {
        pos = bp;
        rot = br;
        return true;
    }
    // For an object below the body, its offset is taken in the body's frame at the end of the step
    // and then carried along by the blended pose.
    const Quaternion inv = st.rot1.Inverse();
    pos = bp + br * (inv * (t.position() - st.pos1));
    rot = (br * (inv * t.rotation())).Normalized();
    return true;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    // A layer outside 0 to 31 would shift past the 32-bit row. A setting that is already in force
    // returns early and so causes no remake of the pairs.
    if (a < 0 || a >= 32 || b < 0 || b >= 32 || LayersCollide(a, b) == collide) return;
    if (collide) {
        // The table is kept symmetric: for layers 2 and 5, bit 5 of row 2 and bit 2 of row 5
        // change together.
        rows[a] |= 1u << b;
        rows[b] |= 1u << a;
    } else {
        rows[a] &= ~(1u << b);
        rows[b] &= ~(1u << a);
    }
    // The pairs are remade at the next Sync, so many changes in a row cost one pass.
    pairsStale = true;
}

void PhysicsWorld::RemakePairs() {
    pairsStale = false;
    for (Rigidbody* rb : bodies) ReaddBody(*rb);
    for (Collider* c : colliders) {
        Collider::State& st = *c->state_;
        // Members of a body's compound have no object of their own; they were covered when their
        // body was added again.
        if (!st.inWorld) continue;
        dynamics.removeCollisionObject(&st.object);
        dynamics.addCollisionObject(&st.object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        st.object.forceActivationState(ISLAND_SLEEPING);
    }
}

// ---------------------------------------------------------------------------------------------
// Collider

Collider::~Collider() {
    PhysicsWorld& pw = *world().physics().impl_;
    if (state_->registered || state_->added) pw.Forget(*this);
    if (state_->counted) --pw.colliderCount;  // one destroyed before it ever ran
}

// Counted when made, running or not: a pooled object first handed out in play finds its room.
void Collider::OnAttached() {
    PhysicsWorld& pw = *world().physics().impl_;
    state_->counted = true;
    ++pw.colliderCount;
    // Growing the lists here, at least doubling them, means that AddCollider has room when it runs
    // during play. rayBounds follows the capacity of colliders because the two grow together.
    if (pw.colliders.capacity() < pw.colliderCount)
        pw.colliders.reserve(std::max(pw.colliderCount, pw.colliders.capacity() * 2));
    if (pw.rayBounds.capacity() < pw.colliders.capacity()) pw.rayBounds.reserve(pw.colliders.capacity());
    // Its proxy and tree nodes in Bullet's broadphase (its body's, under a body), taken from the
    // free lists when it first joins the world.
    ReserveBulletBlocks(sizeof(btDbvtProxy), 1);
    ReserveBulletBlocks(sizeof(btDbvtNode), 2);
}
void Collider::OnEnabled() { world().physics().impl_->AddCollider(*this); }
void Collider::OnDisabled() { world().physics().impl_->RemoveCollider(*this); }
// Clearing `counted` keeps the destructor from taking the same collider off the count twice.
void Collider::OnDestroyed() {
    PhysicsWorld& pw = *world().physics().impl_;
    pw.Forget(*this);
    if (state_->counted) --pw.colliderCount;
    state_->counted = false;
}

// A new size or centre does not raise the transform's version, so the dirty flag tells
// SyncCollider to act, and the notification puts the transform on the list for the next Sync.
void Collider::ShapeChanged() {
    state_->dirty = true;
    transform().NotifyFollower();
}

void Collider::SetTrigger(bool on) {
    if (trigger_ == on) return;
    trigger_ = on;
    // A trigger needs its own collision object while a solid collider may be part of a body, so
    // the switch takes a full reattach.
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
    PhysicsWorld& pw = *world().physics().impl_;
    if (state_->registered || state_->added) pw.Forget(*this);
    const auto it = pw.bodyByTransform.find(&transform());
    // Another body on the same transform may own the entry by now, so it is erased only if it
    // still points here.
    if (it != pw.bodyByTransform.end() && it->second == this) pw.bodyByTransform.erase(it);
    --pw.bodyCount;
}

// What a body needs once running is made with it, running or not: its entry in the lookup from
// transforms, room in the list of running bodies and for its collider.
void Rigidbody::OnAttached() {
    PhysicsWorld& pw = *world().physics().impl_;
    // emplace leaves an existing entry alone, whereas AddBody overwrites it, so the body that runs
    // is the one found.
    pw.bodyByTransform.emplace(&transform(), this);
    ++pw.bodyCount;
    if (pw.bodies.capacity() < pw.bodyCount) pw.bodies.reserve(std::max(pw.bodyCount, pw.bodies.capacity() * 2));
    state_->members.reserve(1);
    ReserveBulletBlocks(sizeof(btCompoundShapeChild), 1);  // the compound's list of its collider
}

void Rigidbody::OnEnabled() { world().physics().impl_->AddBody(*this); }
void Rigidbody::OnDisabled() { world().physics().impl_->RemoveBody(*this); }
void Rigidbody::OnDestroyed() { world().physics().impl_->Forget(*this); }

void Rigidbody::SetMass(float m) {
    // The lower limit keeps 1 / mass finite and keeps Bullet from treating the body as static,
    // which a mass of 0 means there.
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
    // The body leaves and rejoins around the change because AddBody picks mass, flags and
    // velocities by kinematic_. A body that becomes kinematic starts with no velocity.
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
        // Motion along an axis that has just been frozen stops at once instead of at the next
        // step.
        b.setLinearVelocity(b.getLinearVelocity() * lf);
        b.setAngularVelocity(b.getAngularVelocity() * af);
    } else {
        velocity_ = FromBt(ToBt(velocity_) * lf);
        angularVelocity_ = FromBt(ToBt(angularVelocity_) * af);
    }
}

// Bullet holds the live value while the body is registered, the field while it is not. The setters
// below choose the same way.
Vector3 Rigidbody::velocity() const {
    return state_->registered ? FromBt(state_->body.getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    const btVector3 masked = ToBt(v) * PhysicsWorld::LinearFactor(constraints_);
    if (state_->registered) {
        // A kinematic body in the simulation moves only by its transform, so the call is ignored.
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
    // Measured after the mask, so that frozen axes do not use up part of the limit.
    const float l = masked.length();
    if (l > maxAngularVelocity_ && l > 0) masked *= maxAngularVelocity_ / l;
    if (state_->registered) {
        if (!kinematic_) state_->body.setAngularVelocity(masked);
    } else {
        angularVelocity_ = FromBt(masked);
    }
}

void Rigidbody::SetMaxAngularVelocity(float w) { maxAngularVelocity_ = std::max(w, 0.0f); }

// Force and Acceleration gather until the next Simulate and are scaled by its dt. Impulse and
// VelocityChange alter the velocity at once: an impulse of 6 on a mass of 2 adds 3.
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
            // The conversion needs the world-space inertia, which Bullet keeps current only for a
            // registered body.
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

// A negative drag would speed the body up and could bring the divisor in Simulate to zero.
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

// Optional: Simulate does it itself if it was not called. Calling it earlier makes moves from code
// that runs before the step part of the interpolated motion.
void Physics::BeginStep() { impl_->BeginStep(); }
void Physics::Simulate(float dt) { impl_->Simulate(dt); }

}  // namespace sb
