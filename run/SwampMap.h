// A theme kind; it behaves like every theme and differs by its content.
#pragma once

#include "run/Map.h"

class SwampMap : public Map {};
