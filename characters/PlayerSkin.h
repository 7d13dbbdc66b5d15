// One entry of the skin list: the character template of a skin and its price in gems.
// Names fixed by the game's design (keep them letter for letter): PlayerSkin, character, price.
#pragma once

#include <cstdint>

#include "platform/engine.h"

struct PlayerSkin {
    const sb::Template* character = nullptr;  // carries a Player component; its name identifies parked instances
    int32_t price = 0;
};
