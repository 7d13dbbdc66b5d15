// The growing variant: its trail and turn cubes sit exactly at the character, carry its rotation
// and grow to full size; no landing burst, and a death burst of ten.
// Names fixed by the game's design (keep them letter for letter): Player, Player17, SpawnCubeOnTurning,
// SpawnCubeOnLanding, SpawnCubeOnDie, SpawnCubeOnMoving.
#pragma once

#include "run/Player.h"

class Player17 : public Player {
public:
    void SpawnCubeOnTurning() override;
    void SpawnCubeOnLanding() override {}
    void SpawnCubeOnDie() override;
    void SpawnCubeOnMoving() override;
};
