// After a paid continue: the character stands back on the track and the next tap restarts the run.
// Names fixed by the game's design (keep them letter for letter): TouchToStart, GState, Enter, Exit, OnKeyBack, OnTap.
#pragma once

#include "screens/GState.h"

class TouchToStart : public GState {
public:
    void Enter(const char* stateName, bool animated) override;
    void Exit(const char* stateName, bool animated) override;
    void OnKeyBack() override;
    void OnTap();
};
