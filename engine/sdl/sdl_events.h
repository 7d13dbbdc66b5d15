// SDL's input events as the input mapper's device events.
#pragma once

#include <SDL.h>

#include "engine/input_map.h"

namespace sb {

// False for events that are not input (window, device and quit events are the host's).
bool ToDeviceEvent(const SDL_Event& e, DeviceEvent& out);

}  // namespace sb
