// The engine as the game sees it. Game code includes this header (and the other platform/ headers)
// and nothing of engine/.
#pragma once

#include "platform/engine/core.h"
#include "platform/engine/world.h"
