// The engine as the game sees it. Game code includes this header (and the other platform/ headers)
// and nothing of engine/.
#pragma once

#include "platform/engine/animation.h"
#include "platform/engine/audio.h"
#include "platform/engine/core.h"
#include "platform/engine/gui.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/world.h"
