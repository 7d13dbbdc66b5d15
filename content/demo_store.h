// The store reached from a stand-in menu over the game scene (`--demo store`): the menu's store
// button opens it, and coming back restores the world's light and camera and the chosen character.
#pragma once

#include "platform/engine.h"

namespace sb::content {

void RegisterStoreDemo(World& world);

}  // namespace sb::content
