// The wide-trail variant: its trail cubes lie twice as far apart as the others'.
// Names fixed by the game's design (keep them letter for letter): Player, Player11, Init.
#pragma once

#include "run/Player.h"

class Player11 : public Player {
public:
    void Init() override;
};
