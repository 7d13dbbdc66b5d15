// A screen's background colour instruction: fade to the colour, set it at once, or leave it.
// Names fixed by the game's design (keep them letter for letter): eGStateColorType, GStateColor, Fade, Immediately,
// None, type, color.
#pragma once

#include "platform/math.h"

enum class eGStateColorType : int { Fade = 0, Immediately = 1, None = 2 };

struct GStateColor {
    eGStateColorType type = eGStateColorType::Fade;
    sb::Color color{0, 0, 0, 0};
};
