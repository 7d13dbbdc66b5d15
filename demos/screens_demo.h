// The screens demo: two placeholder screens, a popup, overlays and the three kinds of screen
// change, with buttons that press visibly and the back key closing the popup.
#pragma once

#include "platform/engine.h"

namespace sb::demos {

// Registers the scene as "screens" (`--demo screens`).
void RegisterScreensDemo(World& world);

}  // namespace sb::demos
