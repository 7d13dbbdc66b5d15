// A theme kind; it behaves like every theme and differs by its content.
// Names fixed by the game's design (keep them letter for letter): SwampMap, Map.
#pragma once

#include "run/Map.h"

class SwampMap : public Map {};
