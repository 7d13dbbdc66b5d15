/*
 * Throws fifteen half-size cubeOnDie pieces at speed 15 on death.
 */
#include "characters/Player18.h"

#include "characters/PlayerEffects.h"

void Player18::SpawnCubeOnDie() { player_effects::DeathBurst(*this, cubeOnDie, 15, sb::Vector3::One() * 0.5f, 15); }
