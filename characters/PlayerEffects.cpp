/*
 * Builds death bursts from pooled pieces and turns effect pieces towards the camera. DeathBurst
 * places each piece at the character before Throw sets it moving.
 */
#include "characters/PlayerEffects.h"

#include <cmath>

#include "run/GPoolManager.h"
#include "run/Player.h"

namespace player_effects {

void Throw(sb::GameObject& piece, sb::Random& random, float speed) {
    // Pieces without a physics body are left still.
    if (auto* body = piece.GetComponent<sb::Rigidbody>()) {
        body->SetVelocity(random.OnUnitSphere() * speed);
        body->AddTorque({0, 100, 200});
    }
}

void DeathBurst(Player& player, const sb::Template* tmpl, int count, sb::Vector3 scale, float speed) {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::Random& random = player.world().random();
    for (int i = 0; i < count; ++i) {
        sb::GameObject* go = pool->Spawn(tmpl);
        // A failed spawn costs one piece, not the rest of the burst.
        if (!go) continue;
        go->transform().SetLocalScale(scale);
        go->transform().SetPosition(player.transform().position());
        Throw(*go, random, speed);
    }
}

void FaceMainCamera(sb::Transform& t) {
    const sb::Camera* cam = sb::Camera::main();
    if (!cam) return;
    const sb::Vector3 d = cam->transform().position() - t.position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // At the camera's own position there is no direction to face, so the rotation is kept.
    if (flat == 0 && d.y == 0) return;
    // Yaw about y towards the camera, then pitch about x (positive pitch looks down).
    const float yaw = sb::Atan2(d.x, d.z) * sb::kRad2Deg;
    // Negated because positive pitch looks down: a camera one unit ahead and one above gives -45
    // degrees.
    const float pitch = -sb::Atan2(d.y, flat) * sb::kRad2Deg;
    t.SetRotation(sb::Quaternion::Euler(pitch, yaw, 0));
}

}  // namespace player_effects
