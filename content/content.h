// What an editor would hold, built in code: the scenes the program can load by name.
#pragma once

#include "platform/engine.h"

namespace sb::content {

// Registers every scene with the world.
void Register(World& world);
// The scene the program opens first.
const char* FirstScene();

}  // namespace sb::content
