// Objects, weak references, transforms, scene objects and the component lifecycle.
#include <algorithm>

#include "engine/world_internals.h"

namespace sb {

namespace {
// Ids start at 1 and count up, so an id is not reused when its object dies.
uint64_t g_nextObjectId = 1;
}

LifeToken* LifeToken::Make() { return new LifeToken(); }

// The token is counted apart from its object and deletes itself with the last reference, so it can
// outlive the object.
void LifeToken::Release() {
    if (--refs == 0) delete this;
}

Object::Object() : token_(LifeToken::Make()), id_(g_nextObjectId++) {}

Object::~Object() {
    // Cleared before the release: whoever still holds the token must read that the object is gone.
    token_->alive = false;
    token_->Release();
}

// ---------------------------------------------------------------------------------------------
// Transform

void Transform::Touch() {
    // A world pose depends on every ancestor, so a change here raises the version of the whole
    // subtree. Physics compares these versions to see which poses it has to read again.
    ++version_;
    NotifyFollower();
    for (Transform* c : children_) c->Touch();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself. SetParent relies on this to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Walks down one name per '/'-separated part and takes the first child that matches, without going
// back to try a later one of the same name. An empty path gives this transform, and "a/" gives the
// same as "a".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    const Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint from the outermost parent inwards, and at each level in reverse order:
// translation, rotation, then scale.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vector3 r = localRotation_.Inverse() * (inParent - localPosition_);
    // An axis scaled to 0 cannot be inverted; it yields 0 instead of an infinity that would spread
    // into positions.
    auto inv = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
    return {r.x * inv(localScale_.x), r.y * inv(localScale_.y), r.z * inv(localScale_.z)};
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion q) {
    // The world rotation is parent * local, so local is the parent's inverse times q. Normalising
    // keeps rounding from building up over repeated calls.
    localRotation_ = (parent_ ? parent_->rotation().Inverse() * q : q).Normalized();
    Touch();
}

Vector3 Transform::lossyScale() const {
    // Multiplies the scales axis by axis and ignores rotations, so it is inexact below a rotated
    // parent with uneven scale.
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::Translate(Vector3 delta, Space space) {
    // Only the rotation is applied: a step along the object's own axes is not stretched by its
    // scale.
    if (space == Space::Self) delta = rotation() * delta;
    SetPosition(position() + delta);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    // The world pose has to be read before parent_ changes, since these calls walk the parent
    // chain.
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    const Vector3 ws = lossyScale();
    if (parent_) {
        // From the back: a parent of many (the object pool) hands out the ones parked last, and
        // the shorter tail moves less.
        auto& sib = parent_->children_;
        // A reverse iterator's base() is one element further on, hence the next(). With children
        // [a, b, c] and this = b, the search stops at b, next moves to a, and a's base() is b.
        sib.erase(std::next(std::find(sib.rbegin(), sib.rend(), this)).base());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(wp);
            localRotation_ = (parent_->rotation().Inverse() * wr).Normalized();
            const Vector3 ps = parent_->lossyScale();
            auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
            // A world scale of 2 under a parent scaled by 4 becomes a local 0.5.
            localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    Touch();
    GameObject& go = *owner_;
    // The new parent may change whether the object is active. The flags of the whole subtree are
    // brought up to date first, and then the lifecycle acts on them.
    const bool parentActive = parent_ ? parent_->owner_->activeInHierarchy() : true;
    if (go.activeInHierarchy_ != (parentActive && go.activeSelf_)) {
        go.UpdateActiveInHierarchy(parentActive);
        InternalsOf(go.world()).lifecycle().RefreshTree(go);
    }
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(World& world, Scene* scene, std::string_view name) : world_(&world), scene_(scene) {
    SetName(name);
    transform_.owner_ = this;
}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    // The owner is set and the component stored before the lifecycle sees it, because its world
    // and transform are reached through the owner.
    ref.owner_ = this;
    components_.push_back(std::move(c));
    InternalsOf(*world_).lifecycle().Attach(ref);
}

// Only updates flags, down the whole subtree. Callers follow it with RefreshTree when the result
// changed.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (Transform* c : transform_.children_) c->owner_->UpdateActiveInHierarchy(activeInHierarchy_);
}

// Under an inactive parent only activeSelf_ changes: the effective state stays false and the
// lifecycle is not told. The stored flag counts once the parent becomes active.
void GameObject::SetActive(bool on) {
    if (!alive() || activeSelf_ == on) return;
    activeSelf_ = on;
    const bool parentActive = transform_.parent_ ? transform_.parent_->owner_->activeInHierarchy_ : true;
    const bool was = activeInHierarchy_;
    UpdateActiveInHierarchy(parentActive);
    if (was != activeInHierarchy_) InternalsOf(*world_).lifecycle().RefreshTree(*this);
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy() && alive(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // The flag is stored even while the object is inactive; isActiveAndEnabled combines the two.
    enabled_ = on;
    InternalsOf(world()).lifecycle().RefreshComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine r) {
    if (!owner_->activeInHierarchy() || !alive()) {
        Log::Warning("Routine not started: object \"" + owner_->name() + "\" is inactive");
        return {};
    }
    World& w = world();
    return InternalsOf(w).scheduler().Start(this, std::move(r), w.time());
}

void Component::StopRoutine(RoutineHandle h) {
    // An empty handle, or one whose routine belongs to another component, is ignored.
    if (h.slot && h.slot->owner == this) InternalsOf(world()).scheduler().Stop(h);
}

void Component::StopAllRoutines() { InternalsOf(world()).scheduler().StopAllOf(this); }

// The engine's versions of the repeating hooks: reaching one means the component does not use it.
void Component::OnPhysicsStep() { hookUnused_ |= 1u << Lifecycle::kHookPhysicsStep; }
void Component::OnFrame() { hookUnused_ |= 1u << Lifecycle::kHookFrame; }
void Component::OnLateFrame() { hookUnused_ |= 1u << Lifecycle::kHookLateFrame; }
void Component::OnGui(Gui&) { hookUnused_ |= 1u << Lifecycle::kHookGui; }

}  // namespace sb
