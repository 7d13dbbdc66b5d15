// A character variant with the base behaviour throughout; its look is its template's.
// Names fixed by the game's design (keep them letter for letter): Player.
#pragma once

#include "run/Player.h"

class Player02 : public Player {};
