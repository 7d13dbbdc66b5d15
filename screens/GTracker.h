// Flags and counters shared by the screens, the ad manager and the rate button. No instance: the
// two flags live in memory for one launch, the two counters in the preferences store.
// Names fixed by the game's design (keep them letter for letter): GTracker, reachEndscreen, canContinue,
// pressRateButton, deadCount.
#pragma once

class GTracker {
public:
    // A run of this launch has entered the continue or the end screen.
    static inline bool reachEndscreen = false;
    // A continue may still be offered in the current run.
    static inline bool canContinue = true;

    // The stored "PRESS_RATE_US" is exactly 1. Writing stores 1 or 0.
    static bool pressRateButton();
    static void SetPressRateButton(bool pressed);
    // The stored "DEAD_COUNT" (0 when absent; a negative one is stored and read as 0). Writing
    // stores it at once; IncreaseDeadCount adds one death and stops at the int range's top.
    static int deadCount();
    static void SetDeadCount(int count);
    static void IncreaseDeadCount();

    static constexpr const char* kDeadCountKey = "DEAD_COUNT";
    static constexpr const char* kPressRateKey = "PRESS_RATE_US";
};
