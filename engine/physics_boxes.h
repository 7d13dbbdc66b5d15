// Exact tests on oriented boxes: how far two boxes are apart (or overlap), where a ray enters one.
// The physics decides touches and ray hits with them on the poses the transforms hold.
#pragma once

#include <cmath>

#include "platform/engine/core.h"

namespace sb::phys {

inline Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
inline float Get(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// An oriented box in world space.
struct Box {
    Vector3 c;
    Vector3 axis[3];
    Vector3 h;
};

inline Box MakeBox(Vector3 c, Quaternion r, Vector3 h) {
    return {c, {r * Vector3::Right(), r * Vector3::Up(), r * Vector3::Forward()}, h};
}

inline Vector3 BoundsExtent(const Box& b) {
    Vector3 e;
    for (int i = 0; i < 3; ++i) e += Abs(b.axis[i]) * Get(b.h, i);
    return e;
}

// Largest separation of the two boxes along the 15 separating axes (negative: they overlap by that
// much), and the axis that gave it, pointing from a to b. Stops early once it exceeds `enough`.
float Separation(const Box& a, const Box& b, float enough, Vector3& axisOut);

// Distance along the unit ray to where it enters the box; false when it misses, or starts inside.
bool RayBox(const Box& b, Vector3 origin, Vector3 dir, float maxDistance, float& tHit, Vector3& normal);

}  // namespace sb::phys
