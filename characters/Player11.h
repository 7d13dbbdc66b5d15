// The wide-trail variant: its trail cubes lie twice as far apart as the others'.
#pragma once

#include "run/Player.h"

class Player11 : public Player {
public:
    void Init() override;
};
