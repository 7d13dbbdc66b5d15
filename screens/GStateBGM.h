// A screen's music instruction: what to do with the music when the screen is entered or regains
// the focus.
// Names fixed by the game's design (keep them letter for letter): eGStateBGMType, GStateBGM, Pause, Stop, Resume,
// Nothing, New, musicType, musicIndex.
#pragma once

#include <cstdint>

enum class eGStateBGMType : int { Pause = 0, Stop = 1, Resume = 2, Nothing = 3, New = 4 };

struct GStateBGM {
    eGStateBGMType musicType = eGStateBGMType::Pause;
    int32_t musicIndex = 0;  // the music to start for New
};
