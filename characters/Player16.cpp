/*
 * Throws fifteen cubeOnDie pieces at death through the shared burst helper.
 */
#include "characters/Player16.h"

#include "characters/PlayerEffects.h"

void Player16::SpawnCubeOnDie() { player_effects::DeathBurst(*this, cubeOnDie, 15, sb::Vector3::One(), 30); }
