// Touches: exact box tests on the pairs Bullet's broadphase keeps, compared with the touches of the
// last step, and the contact hooks they call.
#include "engine/physics_world.h"

namespace sb {

// A pair needs a body on at least one side, and two colliders of the same body never touch each
// other.
bool PhysicsWorld::Reportable(const Collider& a, const Collider& b) const {
    const Rigidbody* ba = a.state_->body;
    const Rigidbody* bb = b.state_->body;
    if ((!ba && !bb) || ba == bb) return false;
    if (!a.state_->registered || !b.state_->registered) return false;
    if (a.state_->degenerate || b.state_->degenerate) return false;
    return LayersCollide(a.gameObject().layer(), b.gameObject().layer());
}

// Binary search, so v must be sorted as FindTouches leaves it; v.size() means not found.
std::size_t PhysicsWorld::FindTouch(const std::vector<Touch>& v, uint64_t ka, uint64_t kb) const {
    Touch key{nullptr, nullptr, ka, kb, false, false, {}, {}};
    auto it = std::lower_bound(v.begin(), v.end(), key);
    if (it != v.end() && it->ka == ka && it->kb == kb) return static_cast<std::size_t>(it - v.begin());
    return v.size();
}

// Looks at the same objects Deliver calls: the collider's own and, when different, its body's. The
// two must agree, or TestPair would drop touches that a component listens for.
bool PhysicsWorld::Heard(const Collider& c) {
    const GameObject* objects[2] = {&c.gameObject(), nullptr};
    if (const Rigidbody* rb = c.state_->body)
        if (&rb->gameObject() != objects[0]) objects[1] = &rb->gameObject();
    for (const GameObject* go : objects) {
        if (!go) continue;
        for (std::size_t i = 0; i < go->componentCount(); ++i)
            if (go->componentAt(i)->contactHooks_ != 0) return true;
    }
    return false;
}

void PhysicsWorld::TestPair(Collider& c0, Collider& c1) {
    // Nobody on either side would hear of the touch: the exact test (most of the work) is skipped
    // and the touch is not kept.
    if (!Reportable(c0, c1) || (!Heard(c0) && !Heard(c1))) return;
    Collider* a = &c0;
    Collider* b = &c1;
    // Ordering by id gives a pair the same key whichever way round the broadphase lists it, so it
    // can be matched with the last step's touch.
    if (a->instanceId() > b->instanceId()) std::swap(a, b);
    const Box ba = BoxOf(*a), bb = BoxOf(*b);
    Vector3 axis;
    const float sep = Separation(ba, bb, kContactHoldDistance, axis);
    const uint64_t ka = a->instanceId(), kb = b->instanceId();
    if (sep > kContactHoldDistance) return;
    // A touch starts only at a separation of 0 or less, but one already in touching lasts until
    // the gap exceeds kContactHoldDistance. This keeps a resting pair from flickering between
    // begin and end.
    if (sep > 0 && FindTouch(touching, ka, kb) == touching.size()) return;
    // The middle of the overlap of the two boxes' bounds.
    const Vector3 ea = BoundsExtent(ba), eb = BoundsExtent(bb);
    // On x, centres 0 and 1.5 with extents of 1 give lo = 0.5 and hi = 1, so the point lies at
    // 0.75. Across a small gap lo exceeds hi, and the midpoint falls inside the gap.
    const Vector3 lo{std::max(ba.c.x - ea.x, bb.c.x - eb.x), std::max(ba.c.y - ea.y, bb.c.y - eb.y),
                     std::max(ba.c.z - ea.z, bb.c.z - eb.z)};
    const Vector3 hi{std::min(ba.c.x + ea.x, bb.c.x + eb.x), std::min(ba.c.y + ea.y, bb.c.y + eb.y),
                     std::min(ba.c.z + ea.z, bb.c.z + eb.z)};
    found.push_back({a, b, ka, kb, a->trigger_ || b->trigger_, false, (lo + hi) * 0.5f, axis});
}

// For a lone collider, first points at the caller's single, which must therefore outlive every use
// of first.
void PhysicsWorld::CollidersOf(const btCollisionObject* o, Collider* const*& first, std::size_t& n, Collider*& single) {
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

void PhysicsWorld::FindTouches() {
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
    // Dispatch merges this list with touching, and FindTouch searches it after the swap; both need
    // the order.
    std::sort(found.begin(), found.end());
}

void PhysicsWorld::Deliver(Collider& self, Collider& other, Kind kind, bool trigger, Vector3 point, Vector3 normal) {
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
        // The count is read again on each pass because a hook may change the component list.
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

// Tells only side a of each queued end, and only while it is still registered; b merely has to
// exist. The size is reread on each pass, so an end queued by a hook would run here too.
void PhysicsWorld::RunPendingEnds() {
    for (std::size_t i = 0; i < pendingEnds.size(); ++i) {
        Event& e = pendingEnds[i];
        Collider* self = e.a.get();
        Collider* gone = e.b.get();
        if (self && gone && self->state_->registered) Deliver(*self, *gone, Kind::End, e.trigger, {}, {});
    }
    pendingEnds.clear();
}

// Walks the two sorted lists side by side. With touching {1-2, 1-3} and found {1-3, 2-4}, 1-2
// ends, 1-3 carries on silently and 2-4 begins. Events are gathered first and hooks run
// afterwards, so no hook can disturb the merge.
void PhysicsWorld::Dispatch() {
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
            // A changed trigger flag ends the touch under the old flag and begins it under the new
            // one, so each begin hook is paired with the end hook of its own kind.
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
    // Swapped before any hook runs, so that the begin loop looks up and marks the new touches.
    touching.swap(found);
    found.clear();

    RunPendingEnds();
    for (std::size_t k = 0; k < events.size(); ++k) {
        const Event& e = events[k];
        if (e.kind != Kind::End) continue;
        // Each side is checked separately: a live collider hears the end even if the other is no
        // longer live, as long as it still exists.
        if (Live(e.a) && e.b.get()) Deliver(*e.a, *e.b, Kind::End, e.trigger, {}, {});
        if (Live(e.b) && e.a.get()) Deliver(*e.b, *e.a, Kind::End, e.trigger, {}, {});
    }
    for (std::size_t k = 0; k < events.size(); ++k) {
        const Event& e = events[k];
        if (e.kind != Kind::Begin) continue;
        if (!Live(e.a) || !Live(e.b)) continue;
        // Searched afresh for each event, since an earlier hook may have removed this touch or
        // shifted its index.
        const std::size_t at = FindTouch(touching, e.ka, e.kb);
        if (at == touching.size() || touching[at].announced) continue;
        // Marked before the call, because the hook may alter touching and leave the index stale.
        touching[at].announced = true;
        Deliver(*e.a, *e.b, Kind::Begin, e.trigger, e.point, e.normal);
        // The first call's hooks may have changed either side, so both are checked again. The
        // normal is negated to point from the receiver to the other collider for b as well.
        if (Live(e.b) && e.a.get()) Deliver(*e.b, *e.a, Kind::Begin, e.trigger, e.point, -e.normal);
    }
    // Touches the last step found but whose begin hooks could not run (a side left first)
    // were removed with it; anything still unannounced is announced now.
    for (Touch& t : touching) t.announced = true;
    // Delivers ends queued while the hooks above ran, instead of leaving them for the next step.
    RunPendingEnds();
    events.clear();
}

}  // namespace sb
