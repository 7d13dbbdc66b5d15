// Physics as the game sees it: rigid bodies, box colliders and triggers, layers with a collision
// matrix, raycasts, contact hooks, and the interpolated poses the renderer draws.
//
// Model
// - A Collider on an object with an enabled Rigidbody, or under one (the nearest ancestor with an
//   enabled Rigidbody), is part of that body. A collider with no body above it is a fixed collider
//   that follows its transform: whatever moves the transform (a tween, game code) moves the
//   collider, and the move takes effect at the next physics step or query. Which body a collider
//   belongs to is settled when it (or the body) becomes active and enabled: a collider re-parented
//   while enabled keeps its body until it is disabled and enabled again. A box scaled to nothing
//   on some axis neither touches nor is hit by rays.
// - Triggers and colliders with contactResponse() false never push anything; they only report.
//   Use no contact response for hazards that a body moved by the game runs into.
// - Contacts are reported between two colliders when at least one of them belongs to a body, both
//   are active and enabled, they belong to different bodies and their layers collide. A touch
//   begins when the boxes overlap or meet (separation <= 0) and ends when they are more than
//   kContactHoldDistance apart. Begin and end hooks run once per touch on the components of each
//   collider's object (and of its body's object, when that is another one), after the step.
//   A trigger on either side makes it a trigger touch (OnTriggerContact / OnTriggerContactEnd),
//   otherwise OnContact / OnContactEnd. Within a step, end hooks run before begin hooks, each in
//   the order the colliders were created. A touch whose collider leaves while begin hooks are
//   running (the character dies on an obstacle) gets no begin hooks of its own any more.
//   Touches are kept only between objects where some component (of its class) overrides a
//   contact hook: a component added to an object that was touching something without any such
//   component hears that touch begin at the next step.
// - A collider that stops being active and enabled (its object deactivated, returned to a pool,
//   destroyed) leaves the simulation at once. Its touches end: the other side gets its end hook at
//   the next contact dispatch (the collider's own object, inactive, gets none); if the collider's
//   object is destroyed before that, the end hook is dropped rather than handed a dead object.
// - Moving a body: setting its object's transform moves the body there (velocity is kept). A
//   move made inside a physics-step hook is motion (drawn interpolated from the previous step); a
//   move made anywhere else is a teleport (drawn at the new place at once).
// - Units: metres, seconds, kilograms; angular velocities in radians per second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/core.h"

namespace sb {

class Collider;
class Rigidbody;
struct PhysicsWorld;

// Every layer; Raycast with this mask sees all colliders.
constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t LayerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

// Separation above which a touch that has begun counts as ended (keeps a resting box from
// flickering between touching and not touching).
constexpr float kContactHoldDistance = 0.01f;

// One touch as a contact hook sees it. Valid only during the hook.
struct Contact {
    GameObject* gameObject = nullptr;  // the other object (the owner of `collider`)
    Collider* collider = nullptr;      // the other object's collider
    Collider* thisCollider = nullptr;  // the collider of the object that receives the hook
    Vector3 point;                     // begin hooks: middle of the overlap of the two boxes' bounds
    Vector3 normal;                    // begin hooks: unit, from this collider towards the other
    bool isTrigger = false;
    const std::string& tag() const;  // the other object's tag
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
};

enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~uint32_t(a) & uint32_t(RigidbodyConstraints::FreezeAll));
}
// True when every flag of `flags` is set in `c`.
constexpr bool HasConstraints(RigidbodyConstraints c, RigidbodyConstraints flags) {
    return (uint32_t(c) & uint32_t(flags)) == uint32_t(flags);
}

// How AddForce / AddTorque act. Force and Acceleration act over the next physics step (Force
// divides by the mass or inertia, Acceleration does not); Impulse and VelocityChange change the
// velocity at once (Impulse divides by the mass or inertia, VelocityChange does not).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Base of the colliders: a shape on an object that collides, or only reports touches as a trigger.
class Collider : public Component {
public:
    ~Collider() override;
    bool isTrigger() const { return trigger_; }
    void SetTrigger(bool on);
    // False: the collider reports touches as solid contacts but never pushes a body.
    bool contactResponse() const { return response_; }
    void SetContactResponse(bool on);
    // The body this collider belongs to while it takes part in the simulation; none otherwise.
    Rigidbody* attachedRigidbody() const;
    static constexpr Family kFamily = Family::Collider;
    using FamilyBase = Collider;

protected:
    Collider();
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    // The shape changed: the simulation picks it up at the next step or query.
    void ShapeChanged();

private:
    friend struct PhysicsWorld;
    void OnAttached() override;
    // The box in the object's local space, before scaling.
    virtual void LocalBox(Vector3& center, Vector3& size) const = 0;
    bool trigger_ = false;
    bool response_ = true;
    struct State;
    std::unique_ptr<State> state_;
};

// A box: `center` and `size` in the object's local space, scaled by the transform's lossy scale.
class BoxCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);

private:
    void LocalBox(Vector3& center, Vector3& size) const override {
        center = center_;
        size = size_;
    }
    Vector3 center_;
    Vector3 size_ = Vector3::One();
};

// A rigid body on the object: moved by gravity, forces and contacts, writing its pose into the
// transform after every step. A kinematic body is moved only by its transform and pushes others.
class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);  // kilograms, at least 0.0001
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return kinematic_; }
    void SetKinematic(bool on);
    RigidbodyConstraints constraints() const { return constraints_; }
    // Frozen position axes keep their value exactly; frozen rotation axes do not turn. Velocity
    // along frozen axes is dropped.
    void SetConstraints(RigidbodyConstraints c);

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(Vector3 w);
    // Turning faster than this is clamped (radians per second; default 7).
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float w);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // Each step the velocity is multiplied by 1 / (1 + drag * dt) (defaults 0 and 0.05).
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend struct PhysicsWorld;
    void OnAttached() override;
    float mass_ = 1;
    bool useGravity_ = true;
    bool kinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    float maxAngularVelocity_ = 7;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    // Kept here while the body is not in the simulation; the simulation holds them otherwise.
    Vector3 velocity_;
    Vector3 angularVelocity_;
    // What acts over the next step, and angular impulses given while out of the simulation.
    Vector3 pendingForce_;
    Vector3 pendingAcceleration_;
    Vector3 pendingTorque_;
    Vector3 pendingAngularAcceleration_;
    Vector3 pendingAngularImpulse_;
    struct State;
    std::unique_ptr<State> state_;
};

// The physics service of a world (World::physics()).
class Physics {
public:
    explicit Physics(World& world);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Default (0, -9.81, 0): with the 0.02 s step, a body running at 8 units/s off a cube's edge
    // drops 1.5 in about 0.55 s and 4.4 units on, so it lands across a 5-unit gap onto a cube
    // 1.5 lower, and it is still far from the 1.5 s air limit of the game.
    Vector3 gravity() const;
    void SetGravity(Vector3 g);

    // The layer collision matrix (symmetric, every pair collides by default). Pairs that do not
    // collide neither push each other nor report touches.
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;

    // The nearest collider (triggers included) on a layer in `layerMask` that the ray from `origin`
    // along `direction` enters within `maxDistance` (capped at 100000). A collider the ray starts
    // inside is not reported. Sees colliders where their transforms are now.
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit = nullptr);

    // For the renderer. When `t` belongs to a dynamic (non-kinematic) body, or is under one, gives
    // the pose to draw it with: the body's pose interpolated between before and after the last
    // step by `alpha` (Backend::Render's alpha), with `t`'s own offset from the body kept.
    // Returns false otherwise, or when the body was moved since the step: draw the transform.
    bool InterpolatedPose(const Transform& t, float alpha, Vector3& pos, Quaternion& rot) const;

    // Engine side, once per fixed step: BeginStep before the physics-step hooks; Simulate after
    // them runs the step, writes the bodies' poses into their transforms and runs the contact hooks.
    void BeginStep();
    void Simulate(float dt);

private:
    friend class Collider;
    friend class Rigidbody;
    friend struct PhysicsWorld;
    std::unique_ptr<PhysicsWorld> impl_;
};

}  // namespace sb
