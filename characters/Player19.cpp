/*
 * Throws fifteen full-size cubeOnDie pieces at speed 30 on death.
 */
#include "characters/Player19.h"

#include "characters/PlayerEffects.h"

void Player19::SpawnCubeOnDie() { player_effects::DeathBurst(*this, cubeOnDie, 15, sb::Vector3::One(), 30); }
