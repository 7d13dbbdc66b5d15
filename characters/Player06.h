// A character variant with the base behaviour throughout; its look is its template's.
#pragma once

#include "run/Player.h"

class Player06 : public Player {};
