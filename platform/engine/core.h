// The engine's core as the game sees it, in one include: the object model, time, log, random
// numbers, the application and asserts.
#pragma once

#include "platform/engine/application.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
