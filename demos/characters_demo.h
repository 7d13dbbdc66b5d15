// The contact sheet of the skin list: every character standing on its own cube in rows of five,
// in skin order (`--demo characters`).
#pragma once

#include "platform/engine.h"

namespace sb::demos {

void RegisterCharactersDemo(World& world);

}  // namespace sb::demos
