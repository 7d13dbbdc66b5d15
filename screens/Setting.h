// The settings popup: its toggles act by themselves; back or its close control closes it.
#pragma once

#include "screens/GPopup.h"

class Setting : public GPopup {};
