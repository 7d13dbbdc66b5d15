// The shared step of the timed objects: cancel the transform's tweens, schedule the shrink and the
// return to the pool, and stop the physics body.
// No name in this header is fixed by the game's design: all may be renamed.
#pragma once

#include "platform/engine.h"

namespace timed_return {
void Schedule(sb::Component& self, float delay);
}
