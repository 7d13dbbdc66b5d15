// A music instruction that replaces a screen's own when it is entered from the named screen.
// Names fixed by the game's design (keep them letter for letter): GStateOverrideBGM, state, bgm.
#pragma once

#include <string>

#include "screens/GStateBGM.h"

struct GStateOverrideBGM {
    std::string state;
    GStateBGM bgm;
};
