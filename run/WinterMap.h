// A theme kind; it behaves like every theme and differs by its content.
// Names fixed by the game's design (keep them letter for letter): WinterMap, Map.
#pragma once

#include "run/Map.h"

class WinterMap : public Map {};
