// The camera rig's stages and the system that runs every enabled rig in the late phase.
#include "platform/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "engine/world_internals.h"

namespace sb {

namespace {

// The share of a gap closed in `dt` seconds with time constant `seconds` (all of it for 0).
float Follow(float dt, float seconds, bool snap, DampingShare& kept) {
    if (snap || seconds <= 0) return 1.0f;
    if (kept.known && kept.dt == dt && kept.seconds == seconds) return kept.share;
    kept = {dt, seconds, 1.0f - sb::Exp(-dt / seconds), true};
    return kept.share;
}

float YawOf(Vector3 forward) {
    if (forward.x * forward.x + forward.z * forward.z < 1e-10f) return 0;
    return sb::Atan2(forward.x, forward.z) * kRad2Deg;
}

// The rotation whose forward axis points along `dir`, with no roll.
Quaternion LookRotation(Vector3 dir) {
    const Vector3 d = dir.Normalized();
    const float pitch = -sb::Asin(std::clamp(d.y, -1.0f, 1.0f)) * kRad2Deg;
    return Quaternion::Euler(pitch, YawOf(d), 0);
}

}  // namespace

// Keeps the enabled rigs and runs them once per frame after the late hooks.
class CameraRigSystem final : public EngineSystem {
public:
    explicit CameraRigSystem(World&) { rigs_.reserve(8); }
    void Add(CameraRig* r) { rigs_.push_back(r); }
    void Remove(CameraRig* r) { rigs_.erase(std::remove(rigs_.begin(), rigs_.end(), r), rigs_.end()); }
    void OnLatePhase(World& world) override {
        const float dt = world.time().deltaTime;
        for (std::size_t i = 0; i < rigs_.size(); ++i) rigs_[i]->UpdateRig(dt);
    }

private:
    std::vector<CameraRig*> rigs_;
};

namespace {
Vector3 DrawnPosition(const Component& rig, const Transform& t) {
    Vector3 pos;
    Quaternion rot;
    World& w = rig.world();
    if (w.physics().InterpolatedPose(t, InternalsOf(w).physicsClock().alpha(), pos, rot)) return pos;
    return t.position();
}
}  // namespace

Vector3 CameraRig::DrawnPoint(const Transform& t) const {
    if (updating_ && drawnOf_ == &t) return drawn_;
    const Vector3 p = DrawnPosition(*this, t);
    if (updating_) {
        drawnOf_ = &t;
        drawn_ = p;
    }
    return p;
}

Vector3 CameraRig::FollowPoint() const {
    const Transform* t = follow();
    return t ? DrawnPoint(*t) : Vector3{};
}

Vector3 CameraRig::LookAtPoint() const {
    const Transform* t = lookAt();
    return t ? DrawnPoint(*t) : Vector3{};
}

Quaternion OrbitalFollow::Frame(const Transform& target) const {
    const float heading = heading_ == Heading::TargetForward ? YawOf(target.forward()) : 0.0f;
    return Quaternion::AngleAxis(heading + bias_, Vector3::Up());
}

Vector3 OrbitalFollow::DesiredPosition(const CameraRig& rig) const {
    const Transform* target = rig.follow();
    if (!target) return {};
    return rig.FollowPoint() + Frame(*target) * offset_;
}

void OrbitalFollow::Apply(const CameraRig& rig, RigPose& pose, float dt, bool snap) {
    const Transform* target = rig.follow();
    if (!target) return;
    // Damp in the heading frame, so "along" and "across" mean the same whichever way the view faces.
    const Quaternion frame = Frame(*target);
    const Vector3 desired = rig.FollowPoint() + frame * offset_;
    Vector3 gap = frame.Inverse() * (desired - pose.position);
    gap.x *= Follow(dt, damping_.x, snap, shares_[0]);
    gap.y *= Follow(dt, damping_.y, snap, shares_[1]);
    gap.z *= Follow(dt, damping_.z, snap, shares_[2]);
    pose.position += frame * gap;
}

void LookAtAim::Apply(const CameraRig& rig, RigPose& pose, float dt, bool snap) {
    const Transform* target = rig.lookAt();
    if (!target) return;
    const Vector3 dir = rig.LookAtPoint() + offset_ - pose.position;
    if (dir.SqrLength() < 1e-10f) return;
    const Quaternion want = LookRotation(dir);
    pose.rotation = Quaternion::Slerp(pose.rotation, want, Follow(dt, damping_, snap, share_)).Normalized();
}

void CameraRig::SetFollow(Transform* target) {
    GameObject* go = target ? &target->gameObject() : nullptr;
    if (follow_.get() != go) snap_ = true;
    follow_ = go;
}

void CameraRig::UpdateRig(float dt) {
    Transform& cam = driven();
    RigPose pose{cam.position(), cam.rotation()};
    const bool snap = snap_;
    updating_ = true;
    drawnOf_ = nullptr;
    for (const auto& s : stages_) s->Apply(*this, pose, dt, snap);
    updating_ = false;
    cam.SetPosition(pose.position);
    cam.SetRotation(pose.rotation);
    // Snapping waits for a target to place the camera by.
    if (follow() || lookAt()) snap_ = false;
}

void CameraRig::OnEnabled() {
    snap_ = true;
    InternalsOf(world()).System<CameraRigSystem>().Add(this);
}

void CameraRig::OnDisabled() { InternalsOf(world()).System<CameraRigSystem>().Remove(this); }

}  // namespace sb
