// The one haptic-feedback call of the game: silent while the "Vibrate" setting holds 0, otherwise
// the haptics client plays the given impact once. Callers never test the setting themselves.
// Names fixed by the game's design (keep them letter for letter): Play.
#pragma once

#include "platform/haptics.h"

class GHapticFeedback {
public:
    static void Play(sb::HapticType type);
};
