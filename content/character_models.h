// The nineteen characters' voxel models and the pieces some of them throw off, in model units:
// a character is centred on its collider (0.8 wide, 1 high), faces +z and stands on y = -0.5.
#pragma once

#include "content/run_models.h"

namespace sb::content::models {

Boxes Robot();
Boxes Penguin();
Boxes Frog();
Boxes Cat();
Boxes Knight();
Boxes Ninja();
Boxes Chick();
Boxes Pig();
Boxes Alien();
Boxes RaceCar();
Boxes Panda();
Boxes Astronaut();
Boxes Dj();
Boxes Teddy();
Boxes Ghost();
Boxes Slime();
Boxes Skeleton();
Boxes Dragon();

// Effect pieces, drawn in the x-y plane facing +z (they are turned towards the camera).
Boxes Note(Color c);
Boxes Heart();

}  // namespace sb::content::models
