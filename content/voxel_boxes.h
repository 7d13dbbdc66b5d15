// The shorthand the voxel models are written in: boxes by their corners or as columns, mirrored
// pairs, and the black and white the models share.
#pragma once

#include "content/run_models.h"

namespace sb::content::models {

inline VoxelBox B(float x0, float y0, float z0, float x1, float y1, float z1, Color c) {
    return {{x0, y0, z0}, {x1, y1, z1}, c};
}
// A box centred on (cx, cz) with half-widths hx, hz from y0 to y1.
inline VoxelBox Col(float hx, float hz, float y0, float y1, Color c, float cx = 0, float cz = 0) {
    return {{cx - hx, y0, cz - hz}, {cx + hx, y1, cz + hz}, c};
}
// Adds `b` and its mirror image across x = 0.
inline void Pair(Boxes& out, VoxelBox b) {
    out.push_back(b);
    out.push_back({{-b.max.x, b.min.y, b.min.z}, {-b.min.x, b.max.y, b.max.z}, b.color});
}

inline constexpr Color kBlack = Color::Hex(0x1d1d24);
inline constexpr Color kWhite = Color::Hex(0xf7f7f2);

}  // namespace sb::content::models
