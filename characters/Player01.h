// The first character variant: the base behaviour throughout; its look is its template's.
#pragma once

#include "run/Player.h"

class Player01 : public Player {};
