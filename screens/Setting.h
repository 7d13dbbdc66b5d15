// The settings popup: its toggles act by themselves; back or its close control closes it.
// Names fixed by the game's design (keep them letter for letter): Setting, GPopup.
#pragma once

#include "screens/GPopup.h"

class Setting : public GPopup {};
