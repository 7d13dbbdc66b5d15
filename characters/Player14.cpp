/*
 * Spawns randomly picked note templates from the pool, fifteen thrown at death and two left
 * floating at each turn. Without a pool nothing appears, and a failed spawn costs only that one
 * note.
 */
#include "characters/Player14.h"

#include "characters/PlayerEffects.h"
#include "platform/tween.h"
#include "run/GPoolManager.h"

namespace {
const sb::Template* Pick(sb::Random& random, const std::vector<const sb::Template*>& list) {
    return list[static_cast<std::size_t>(random.Range(0, static_cast<int>(list.size())))];
}
}  // namespace

void Player14::SpawnCubeOnDie() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::Random& random = world().random();
    for (int i = 0; i < 15; ++i) {
        sb::GameObject* go = pool->Spawn(Pick(random, rigNotes));
        if (!go) continue;
        // No start scale is set, so the note grows from whatever scale it was spawned with.
        world().tweens().Scale(go->transform(), sb::Vector3::One(), 0.5f);
        go->transform().SetPosition(transform().position());
        player_effects::Throw(*go, random, 15);
    }
}

void Player14::OnAirAction() { SpawnCubeOnTurning(); }

void Player14::OnTurnAction() {
    SpawnCubeOnTurning();
    SpawnNote();
}

void Player14::SpawnNote() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::Random& random = world().random();
    for (int i = 0; i < 2; ++i) {
        sb::GameObject* go = pool->Spawn(Pick(random, notes));
        if (!go) continue;
        world().tweens().Scale(go->transform(), sb::Vector3::One(), 0.5f);
        const float a = random.Range(0.5f, 1.5f);
        const float b = random.Range(1.0f, 1.5f);
        // The offsets follow the world axes, not the character's heading: a = 1 and b = 1.2 put
        // the note 1 along world forward and 1.2 up.
        go->transform().SetPosition(transform().position() + sb::Vector3::Forward() * a + sb::Vector3::Up() * b);
        player_effects::FaceMainCamera(go->transform());
    }
}
