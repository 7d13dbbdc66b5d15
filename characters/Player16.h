// A variant that leaves no trail, no turn cube and no landing burst; only its death burst shows:
// 15 full-size pieces at speed 30.
// Names fixed by the game's design (keep them letter for letter): Player, Player16, SpawnCubeOnTurning,
// SpawnCubeOnLanding, SpawnCubeOnDie, SpawnCubeOnMoving.
#pragma once

#include "run/Player.h"

class Player16 : public Player {
public:
    void SpawnCubeOnTurning() override {}
    void SpawnCubeOnLanding() override {}
    void SpawnCubeOnDie() override;
    void SpawnCubeOnMoving() override {}
};
