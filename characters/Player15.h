// The loving variant: its trail and turn cubes keep the rotation they had in the pool, and a heart
// rises at every turn.
// Names fixed by the game's design (keep them letter for letter): Player, Player15, heart, SpawnCubeOnTurning,
// SpawnCubeOnMoving, OnTurnAction, SpawnHeart.
#pragma once

#include "run/Player.h"

class Player15 : public Player {
public:
    const sb::Template* heart = nullptr;

    void SpawnCubeOnTurning() override;
    void SpawnCubeOnMoving() override;
    void OnTurnAction() override;
    void SpawnHeart();
};
