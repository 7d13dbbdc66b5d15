// One entry of the skin list: the character template of a skin and its price in gems.
#pragma once

#include <cstdint>

#include "platform/engine.h"

struct PlayerSkin {
    const sb::Template* character = nullptr;  // carries a Player component; its name identifies parked instances
    int32_t price = 0;
};
