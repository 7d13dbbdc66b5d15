// The virtual camera rig: a component that places a camera from a follow target and a look-at
// target through a pipeline of stages, once per frame in the late phase.
//
// Every frame, after the OnLateFrame hooks (so it sees where every target ended up this frame), the
// rig takes the driven transform's pose (its own object's by default, usually the main camera's),
// lets each stage of its pipeline change it in order, and writes it back. A body stage such as
// OrbitalFollow sets the position; an aim stage such as LookAtAim sets the rotation. Damping values
// are time constants in seconds (a gap shrinks by the factor e every that many seconds; 0 follows
// rigidly) on the scaled frame time, so the rig holds still while the game is paused. The first
// update after the rig is enabled or gets a new follow target, and the one after Snap(), ignores
// damping, so the camera does not sweep across the world to its first place.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/core.h"

namespace sb {

class CameraRig;

// The camera pose the stages work on.
struct RigPose {
    Vector3 position;
    Quaternion rotation;
};

// The share of a gap a damping closes over one frame, kept for the last frame time and damping:
// frames of the same length reuse it.
struct DampingShare {
    float dt = 0, seconds = 0, share = 0;
    bool known = false;
};

// One stage of a rig's pipeline.
class RigStage {
public:
    virtual ~RigStage() = default;
    // Changes `pose` for this frame; `snap` asks to ignore damping.
    virtual void Apply(const CameraRig& rig, RigPose& pose, float dt, bool snap) = 0;
};

// Keeps the camera at an offset from the follow target, turned about the world's up axis by the
// heading plus a bias: position = target + yaw(heading + headingBias) * followOffset. The heading
// is the yaw of the target's forward axis (TargetForward) or 0 (World). A yaw of 90 turns +z into +x.
class OrbitalFollow final : public RigStage {
public:
    enum class Heading : uint8_t { TargetForward, World };

    Vector3 followOffset() const { return offset_; }
    void SetFollowOffset(Vector3 offset) { offset_ = offset; }
    float headingBias() const { return bias_; }  // degrees
    void SetHeadingBias(float degrees) { bias_ = degrees; }
    Heading heading() const { return heading_; }
    void SetHeading(Heading h) { heading_ = h; }
    // Per axis of the heading frame (x across, y up, z along the heading).
    Vector3 damping() const { return damping_; }
    void SetDamping(Vector3 seconds) { damping_ = seconds; }

    // Where the camera would be with no damping (the rig's follow target must be set).
    Vector3 DesiredPosition(const CameraRig& rig) const;

    void Apply(const CameraRig& rig, RigPose& pose, float dt, bool snap) override;

private:
    // The turn about up by the heading plus the bias.
    Quaternion Frame(const Transform& target) const;

    Vector3 offset_{0, 10, -10};
    float bias_ = 0;
    Heading heading_ = Heading::TargetForward;
    Vector3 damping_{};
    DampingShare shares_[3];
};

// Turns the camera to look at the look-at target (plus an offset in world axes), up kept up.
class LookAtAim final : public RigStage {
public:
    Vector3 targetOffset() const { return offset_; }
    void SetTargetOffset(Vector3 offset) { offset_ = offset; }
    float damping() const { return damping_; }
    void SetDamping(float seconds) { damping_ = seconds; }

    void Apply(const CameraRig& rig, RigPose& pose, float dt, bool snap) override;

private:
    Vector3 offset_{};
    float damping_ = 0;
    DampingShare share_;
};

class CameraRig final : public Component {
public:
    // None when unset or when the target's object was destroyed.
    Transform* follow() const { return follow_ ? &follow_->transform() : nullptr; }
    void SetFollow(Transform* target);
    Transform* lookAt() const { return lookAt_ ? &lookAt_->transform() : nullptr; }
    void SetLookAt(Transform* target) { lookAt_ = target ? &target->gameObject() : nullptr; }

    // The pipeline, in the order its stages run.
    template <class T, class... Args>
    T& AddStage(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        stages_.push_back(std::move(s));
        return ref;
    }
    std::size_t stageCount() const { return stages_.size(); }
    RigStage* stage(std::size_t i) const { return i < stages_.size() ? stages_[i].get() : nullptr; }
    // Stage i if it is a T, else none.
    template <class T>
    T* GetStage(std::size_t i = 0) const {
        return dynamic_cast<T*>(stage(i));
    }

    // Where the targets are drawn this frame: a target moved by physics is drawn between its last
    // two steps, so the camera follows that point and the target does not jitter on screen.
    Vector3 FollowPoint() const;
    Vector3 LookAtPoint() const;

    // The transform the rig positions; none: the rig's own.
    void SetDriven(Transform* camera) { driven_ = camera ? &camera->gameObject() : nullptr; }
    Transform& driven() const { return driven_ ? driven_->transform() : transform(); }

    // The next update places the camera without damping.
    void Snap() { snap_ = true; }

    // Engine side: one update of the pipeline (the late phase calls it).
    void UpdateRig(float dt);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    Ref<GameObject> follow_;
    Ref<GameObject> lookAt_;
    Ref<GameObject> driven_;
    std::vector<std::unique_ptr<RigStage>> stages_;
    bool snap_ = true;
    // During an update the stages ask where the same target is drawn more than once: the answer
    // is kept until the update ends.
    Vector3 DrawnPoint(const Transform& t) const;
    mutable const Transform* drawnOf_ = nullptr;
    mutable Vector3 drawn_;
    bool updating_ = false;
};

}  // namespace sb
