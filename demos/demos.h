// The developer demos: small scenes that show one part of the engine or the game at a time, opened
// with `--demo NAME` ("backend", "screens", "services", "characters", "store").
#pragma once

#include "platform/engine.h"

namespace sb::demos {

// Registers every demo scene with the world (after the game's own scenes, content::Register).
void Register(World& world);

}  // namespace sb::demos
