/*
 * Places pooled cubeOnMoving pieces for both the trail and the turns, and sends up a heart at each
 * turn, growing to scale 1.5 in half a second while it rises for 1.5 seconds.
 */
#include "characters/Player15.h"

#include "characters/PlayerEffects.h"
#include "platform/tween.h"
#include "run/GPoolManager.h"

void Player15::SpawnCubeOnMoving() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    if (sb::GameObject* go = pool->Spawn(cubeOnMoving)) {
        go->transform().SetLocalScale(sb::Vector3::One());
        // Sits slightly behind the movement: heading along +z at z = 5, the cube lands at z = 4.9.
        go->transform().SetPosition(transform().position() - direction * 0.1f);
    }
}

void Player15::SpawnCubeOnTurning() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    if (sb::GameObject* go = pool->Spawn(cubeOnMoving)) {
        go->transform().SetLocalScale(sb::Vector3::One());
        go->transform().SetPosition(transform().position());
    }
}

void Player15::OnTurnAction() {
    SpawnCubeOnTurning();
    SpawnHeart();
}

void Player15::SpawnHeart() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::GameObject* go = pool->Spawn(heart);
    if (!go) return;
    sb::Transform& t = go->transform();
    world().tweens().Scale(t, 1.5f, 0.5f);
    t.SetPosition(transform().position());
    world().tweens().MoveY(t, transform().position().y + 5, 1.5f);
    // Must follow SetPosition, since the angle is worked out from the heart's position; it is set
    // once and not updated during the rise.
    player_effects::FaceMainCamera(t);
}
