// The popup of the back key on the menu: quit the game, or close and stay.
// Names fixed by the game's design (keep them letter for letter): Exit, GPopup, OnButtonYes.
#pragma once

#include "screens/GPopup.h"

class Exit : public GPopup {
public:
    void OnButtonYes();
};
