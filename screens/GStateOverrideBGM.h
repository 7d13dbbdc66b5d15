// A music instruction that replaces a screen's own when it is entered from the named screen.
#pragma once

#include <string>

#include "screens/GStateBGM.h"

struct GStateOverrideBGM {
    std::string state;
    GStateBGM bgm;
};
