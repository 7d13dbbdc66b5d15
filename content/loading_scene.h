// The loading scene, the first the program opens: the game's name, a progress bar and the boot
// loader that brings in the game scene.
#pragma once

#include "platform/engine.h"

namespace sb::content {

// Registers the scene as "Loading".
void RegisterLoadingScene(World& world);
// The loader's minimum display time in seconds.
constexpr float kLoadingDuration = 1.0f;

}  // namespace sb::content
