/*
 * Spawns one growing cubeOnMoving piece for each trail step or turn, both through
 * SpawnCubeOnMoving, and leaves death to the shared burst helper.
 */
#include "characters/Player17.h"

#include "characters/PlayerEffects.h"
#include "platform/tween.h"
#include "run/GPoolManager.h"

void Player17::SpawnCubeOnMoving() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::GameObject* go = pool->Spawn(cubeOnMoving);
    if (!go) return;
    world().tweens().Scale(go->transform(), sb::Vector3::One(), 0.5f);
    go->transform().SetRotation(transform().rotation());
    go->transform().SetPosition(transform().position());
}

// Sharing the trail method keeps turn cubes identical to trail cubes.
void Player17::SpawnCubeOnTurning() { SpawnCubeOnMoving(); }

void Player17::SpawnCubeOnDie() { player_effects::DeathBurst(*this, cubeOnDie, 10, sb::Vector3::One(), 15); }
