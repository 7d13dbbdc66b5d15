// The first character variant: the base behaviour throughout; its look is its template's.
// Names fixed by the game's design (keep them letter for letter): Player, Player01.
#pragma once

#include "run/Player.h"

class Player01 : public Player {};
