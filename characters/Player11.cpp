/*
 * Overrides Init to set the trail cube spacing to 1.6.
 */
#include "characters/Player11.h"

void Player11::Init() { distanceToSpawnCube = 1.6f; }
