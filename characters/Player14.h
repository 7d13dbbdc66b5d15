// The musical variant: a cube where it leaves the ground and at every turn, two floating notes at
// every turn, and a burst of physics-driven notes when it dies.
// Names fixed by the game's design (keep them letter for letter): Player14, Player, notes, rigNotes, SpawnCubeOnDie,
// OnAirAction, OnTurnAction, SpawnNote.
#pragma once

#include <vector>

#include "run/Player.h"

class Player14 : public Player {
public:
    std::vector<const sb::Template*> notes;     // shown at a turn; must not be empty
    std::vector<const sb::Template*> rigNotes;  // thrown at death; must not be empty

    void SpawnCubeOnDie() override;
    void OnAirAction() override;
    void OnTurnAction() override;
    void SpawnNote();
};
