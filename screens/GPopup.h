// A screen opened on top of the current one that closes on the back key or its close control.
// Names fixed by the game's design (keep them letter for letter): GPopup, GState, OnKeyBack, Close.
#pragma once

#include "screens/GState.h"

class GPopup : public GState {
public:
    void OnKeyBack() override;
    void Close();
};
