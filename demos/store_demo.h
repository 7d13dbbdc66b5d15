// The game scene without the loading scene in front (`--demo store`): the menu's store button
// opens the store, and coming back restores the world's light and camera and the chosen character.
#pragma once

#include "platform/engine.h"

namespace sb::demos {

void RegisterStoreDemo(World& world);

}  // namespace sb::demos
