// The popup of the back key on the menu: quit the game, or close and stay.
#pragma once

#include "screens/GPopup.h"

class Exit : public GPopup {
public:
    void OnButtonYes();
};
