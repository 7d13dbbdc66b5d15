// The popup of the back key over the game and touch-to-start screens: resume or go to the menu.
#pragma once

#include "screens/GState.h"

class Pause : public GState {
public:
    void Enter(const char* stateName, bool animated) override;
    void OnKeyBack() override;
    void OnButtonResume() { OnKeyBack(); }
    void OnButtonMenu();
};
