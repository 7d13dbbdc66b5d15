// Low-poly voxel models of the run world, in model units (a ground cube is 2 wide).
#pragma once

#include <vector>

#include "platform/engine.h"

namespace sb::content::models {

using Boxes = std::vector<VoxelBox>;

struct GroundColors {
    Color side, top;
};
Boxes GroundCube(GroundColors c);
Boxes DecorationCube(Color c);

// Obstacles stand on y = 0 within a footprint of about 0.8 × 0.8 and rise to about 1.
Boxes PineTree();
Boxes Stump();
Boxes Cactus();
Boxes Rock();
Boxes TrafficCone();
Boxes Hydrant();
Boxes Snowman();
Boxes IceBlock();
Boxes Present();
Boxes SmallXmasTree();
Boxes Lollipop();
Boxes Gumdrop();
Boxes Mushroom();
Boxes Log();
Boxes NeonPyramid();
Boxes NeonCube();

// Big decorations stand on y = 0 within about 3 × 3.
Boxes BigTree();
Boxes Pyramid();
Boxes Towers();
Boxes SnowMountain();
Boxes BigXmasTree();
Boxes SwampHut();

Boxes GemStone();
Boxes Cloud();
Boxes Runner();  // the character's model, centred on its collider (1 high)

}  // namespace sb::content::models
