// The engine's object model as the game sees it: objects, weak references, scene objects with their
// transforms, components with lifecycle hooks, and templates.
//
// The frame, in this order (pinned by tests/engine_frame_test.cpp):
//  1. input is read; UI pointer events, drags and key states are dispatched;
//  2. components that became active since the last frame get OnFirstActive;
//  3. physics: as many fixed steps as the scaled time asks for (none while the time scale is 0);
//     each runs OnPhysicsStep, then the simulation, then OnContact / OnTriggerContact;
//  4. OnFrame, then tweens, then routines waiting a frame, seconds or a condition, then OnLateFrame
//     (the camera rig follows its targets here);
//  5. rendering, physics-driven motion interpolated between the last two physics states, then OnGui;
//  6. routines waiting for the end of the frame (screen capture happens here), then presenting.
// Activating an object runs OnEnabled at once, inside the call; instantiating runs OnCreated and
// OnEnabled inside the call; deactivating an object stops the routines of its components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/assert.h"
#include "platform/function.h"
#include "platform/math.h"
#include "platform/routine.h"

namespace sb {

class World;
class Scene;
class GameObject;
class Component;
class Gui;
struct Contact;
class Lifecycle;
struct PhysicsWorld;

// ---------------------------------------------------------------------------------------------
// Objects and weak references

// Shared by an object and the references to it; outlives the object while references remain.
struct LifeToken {
    uint32_t refs = 1;
    bool alive = true;
    static LifeToken* Make();
    void AddRef() { ++refs; }
    void Release();
};

// Base of scene objects and components: a name, an identity and a life that references can see.
class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& name() const { return name_; }
    void SetName(std::string_view n) { name_.assign(n); }
    uint64_t instanceId() const { return id_; }
    // False once the object was destroyed (its memory may live on until the end of the frame).
    bool alive() const { return token_->alive; }
    LifeToken* lifeToken() const { return token_; }

protected:
    void MarkDestroyed() { token_->alive = false; }

private:
    std::string name_;
    LifeToken* token_;
    uint64_t id_;
};

// A reference that reads as none once its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p), tok_(p ? p->lifeToken() : nullptr) {  // NOLINT: implicit from a pointer
        if (tok_) tok_->AddRef();
    }
    Ref(const Ref& o) : p_(o.p_), tok_(o.tok_) {
        if (tok_) tok_->AddRef();
    }
    Ref(Ref&& o) noexcept : p_(o.p_), tok_(o.tok_) {
        o.p_ = nullptr;
        o.tok_ = nullptr;
    }
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            Ref tmp(o);
            Swap(tmp);
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            Ref tmp(std::move(o));
            Swap(tmp);
        }
        return *this;
    }
    Ref& operator=(T* p) {
        Ref tmp(p);
        Swap(tmp);
        return *this;
    }
    ~Ref() {
        if (tok_) tok_->Release();
    }

    T* get() const { return (tok_ && tok_->alive) ? p_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    void Swap(Ref& o) {
        std::swap(p_, o.p_);
        std::swap(tok_, o.tok_);
    }
    T* p_ = nullptr;
    LifeToken* tok_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Transforms

enum class Space { Self, World };

// Position, rotation and scale of a scene object relative to its parent. Part of the object.
class Transform {
public:
    GameObject& gameObject() const { return *owner_; }

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const {
        SB_ASSERT(i < children_.size(), "child index out of range");
        return children_[i];
    }
    // Child by name, or a path of names separated by '/'; none when absent.
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform& other) const;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        Touch();
    }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q.Normalized();
        Touch();
    }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        Touch();
    }

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // Product of the scales up the chain (exact for unrotated or uniformly scaled chains).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    // Moves by `delta`, along the object's own axes (Self) or the world's.
    void Translate(Vector3 delta, Space space = Space::Self);
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }

    // Counts every change of this transform; physics and rendering use it to notice moves.
    uint32_t version() const { return version_; }

    // An engine service that keeps its own copy of where this transform is (the physics): it is
    // told of the first change (a move, or a change of its object's layer) after it took note of
    // the last one, so it can keep a list of what moved instead of looking at everything.
    struct Follower {
        virtual void Moved(Transform& t) = 0;

    protected:
        ~Follower() = default;
    };
    // The follower comes once for each of its things on this transform (a body, its colliders);
    // it stops following when the last one left. True when a change was still untold then.
    void AddFollower(Follower* f) {
        follower_ = f;
        ++followers_;
    }
    bool RemoveFollower() {
        if (followers_ == 0 || --followers_ > 0) return false;
        const bool pending = movedPending_;
        follower_ = nullptr;
        movedPending_ = false;
        return pending;
    }
    void ClearFollower() {
        follower_ = nullptr;
        followers_ = 0;
        movedPending_ = false;
    }
    // The follower took note of the change: tell it of the next one.
    void ClearMoved() { movedPending_ = false; }
    bool movedPending() const { return movedPending_; }
    // Tells the follower of a change that is not a move (its object's layer, a collider's size).
    void NotifyFollower() {
        if (follower_ && !movedPending_) {
            movedPending_ = true;
            follower_->Moved(*this);
        }
    }

private:
    friend class GameObject;
    friend class World;
    friend class Lifecycle;
    void Touch();

    Follower* follower_ = nullptr;
    uint16_t followers_ = 0;
    bool movedPending_ = false;
    GameObject* owner_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    uint32_t version_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Components

// Base of everything that lives on a scene object. Hooks are named for the moment they run.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }

    // The engine's families of components. With the exact type AddComponent made (exactType()),
    // this is how GetComponent and the engine's per-frame walks tell components apart without
    // dynamic_cast, which on this toolchain compares type names (ComponentAs below).
    enum class Family : uint8_t { Other, Ui, Collider };
    Family family() const { return family_; }
    const void* exactType() const { return exactType_; }

    // Disabling runs OnDisabled and stops this component's routines; enabling runs OnEnabled.
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();

    // Siblings and children, for convenience.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

protected:
    Component() = default;
    explicit Component(Family family) : family_(family) {}

    virtual void OnCreated() {}      // once, when the object is first active (inside instantiation)
    virtual void OnEnabled() {}      // each time the component becomes active and enabled
    virtual void OnFirstActive() {}  // once, at step 2 of the frame after it became active
    // The four repeating hooks below cost nothing for components that do not override them: the
    // engine's own versions tell it the hook is unused, and it stops calling them. So an override
    // never calls the base version of these four. A component that starts running while the
    // engine walks one of these hooks (say, switched on from another's OnFrame) joins after that
    // walk; one switched off stops at once.
    virtual void OnPhysicsStep();                     // every fixed step
    virtual void OnFrame();                           // every frame
    virtual void OnLateFrame();                       // every frame, after tweens and routines
    virtual void OnDisabled() {}                      // each time it stops being active and enabled
    virtual void OnContact(const Contact&) {}         // a collider of this object began touching another
    virtual void OnContactEnd(const Contact&) {}      // ... and stopped touching it
    virtual void OnTriggerContact(const Contact&) {}  // a trigger touch began (either side a trigger)
    virtual void OnTriggerContactEnd(const Contact&) {}
    virtual void OnGui(Gui&);            // immediate-mode label pass
    virtual void OnApplicationQuit() {}  // the application is about to quit
    virtual void OnDestroyed() {}        // the component or its object is destroyed
    // An animation event of this object's animator names an operation; components that offer it
    // run it. Returns true when handled.
    virtual bool OnAnimationEvent(std::string_view /*operation*/) { return false; }

private:
    // When the component joins its object, active or not (an engine hook): engine components make
    // the room they will need once running here, so that a pooled object made ahead of play and
    // first handed out in play allocates nothing then.
    virtual void OnAttached() {}

    friend class GameObject;
    friend class World;
    friend class Lifecycle;
    friend struct PhysicsWorld;  // runs the contact hooks
    GameObject* owner_ = nullptr;
    const void* exactType_ = nullptr;
    uint32_t order_ = 0;  // registration order in the world
    Family family_ = Family::Other;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enabledRan_ = false;  // OnEnabled ran and OnDisabled has not yet
    bool startQueued_ = false;
    // Repeating-hook bookkeeping (engine/lifecycle.h).
    bool hookActive_ = false;  // started, active and enabled: its repeating hooks run
    bool hooked_ = false;      // sits in the hook lists (or is queued to join them)
    uint8_t hookUnused_ = 0;   // bit per repeating hook that the component does not override
    // Bit per contact hook its class overrides (set by AddComponent): the physics tests touches
    // only between objects where some component hears them.
    uint8_t contactHooks_ = 0;
};

namespace detail {
// One address per component type: the key of a component's exact type.
template <class T>
inline constexpr char kComponentTypeKey = 0;
}  // namespace detail

// `c` as a T, or none. A final class is matched by the exact type AddComponent made, the base of
// a family (T::FamilyBase) by the family; below a family's base only its members are cast; any
// other type (a game class, an interface) with dynamic_cast.
template <class T>
T* ComponentAs(Component* c) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_final_v<U>) {
        return c->exactType() == &detail::kComponentTypeKey<U> ? static_cast<T*>(c) : nullptr;
    } else if constexpr (requires { U::kFamily; }) {
        if (c->family() != U::kFamily) return nullptr;
        if constexpr (std::is_same_v<U, typename U::FamilyBase>)
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);
    } else {
        return dynamic_cast<T*>(c);
    }
}
template <class T>
const T* ComponentAs(const Component* c) {
    return ComponentAs<const T>(const_cast<Component*>(c));
}

// ---------------------------------------------------------------------------------------------
// Scene objects

class GameObject final : public Object {
public:
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string_view t) { tag_.assign(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) {
        layer_ = l;
        transform_.NotifyFollower();
    }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs OnEnabled / OnDisabled of the affected components before it returns.
    void SetActive(bool on);

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->exactType_ = &detail::kComponentTypeKey<T>;
        c->contactHooks_ = ContactHooksOf<T>();
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    std::size_t componentCount() const { return components_.size(); }
    Component* componentAt(std::size_t i) const {
        SB_ASSERT(i < components_.size(), "component index out of range");
        return components_[i].get();
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (c->alive())
                if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    // Depth-first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (std::size_t i = 0; i < transform_.childCount(); ++i)
            if (T* t = transform_.GetChild(i)->gameObject().template GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (c->alive())
                if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        for (std::size_t i = 0; i < transform_.childCount(); ++i)
            transform_.GetChild(i)->gameObject().template GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().template GetComponent<T>()) return c;
        return nullptr;
    }

    ~GameObject() override;

private:
    friend class World;
    friend class Lifecycle;
    friend class Transform;
    // Objects are made by World::CreateObject only, which owns them.
    GameObject(World& world, Scene* scene, std::string_view name);
    void Attach(std::unique_ptr<Component> c);
    // Which contact hooks T overrides. A hook named through T that is still Component's own is
    // reachable here (a friend of Component) and has Component's type; an override has T's type
    // or cannot be reached.
    template <class T>
    static constexpr uint8_t ContactHooksOf() {
        using Hook = void (Component::*)(const Contact&);
        uint8_t bits = 0;
        if constexpr (requires { &T::OnContact; }) {
            if constexpr (!std::is_same_v<decltype(&T::OnContact), Hook>) bits |= 1;
        } else {
            bits |= 1;
        }
        if constexpr (requires { &T::OnContactEnd; }) {
            if constexpr (!std::is_same_v<decltype(&T::OnContactEnd), Hook>) bits |= 2;
        } else {
            bits |= 2;
        }
        if constexpr (requires { &T::OnTriggerContact; }) {
            if constexpr (!std::is_same_v<decltype(&T::OnTriggerContact), Hook>) bits |= 4;
        } else {
            bits |= 4;
        }
        if constexpr (requires { &T::OnTriggerContactEnd; }) {
            if constexpr (!std::is_same_v<decltype(&T::OnTriggerContactEnd), Hook>) bits |= 8;
        } else {
            bits |= 8;
        }
        return bits;
    }
    void UpdateActiveInHierarchy(bool parentActive);

    World* world_;
    Scene* scene_;
    Transform transform_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}

// ---------------------------------------------------------------------------------------------
// Templates

// A recipe for an object tree: the engine instantiates it by building a fresh tree with `build`
// at the template's own position and rotation. Templates are compared by identity.
class Template {
public:
    using Builder = InplaceFunction<void(GameObject& root), 64>;
    Template(std::string name, Builder build, Vector3 position = {}, Quaternion rotation = {})
        : name_(std::move(name)), build_(std::move(build)), position_(position), rotation_(rotation) {}
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    const std::string& name() const { return name_; }
    Vector3 position() const { return position_; }
    Quaternion rotation() const { return rotation_; }
    void Build(GameObject& root) const {
        if (build_) build_(root);
    }

private:
    std::string name_;
    Builder build_;
    Vector3 position_;
    Quaternion rotation_;
};

}  // namespace sb
