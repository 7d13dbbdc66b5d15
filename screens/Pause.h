// The popup of the back key over the game and touch-to-start screens: resume or go to the menu.
// Names fixed by the game's design (keep them letter for letter): Pause, GState, Enter, OnKeyBack, OnButtonResume,
// OnButtonMenu.
#pragma once

#include "screens/GState.h"

class Pause : public GState {
public:
    void Enter(const char* stateName, bool animated) override;
    void OnKeyBack() override;
    void OnButtonResume() { OnKeyBack(); }
    void OnButtonMenu();
};
