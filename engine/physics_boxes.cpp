/*
 * Tests oriented boxes by projecting them onto axes. Separation passes candidate axes through one
 * lambda that keeps the largest gap and its direction, while RayBox clips the ray against the
 * three pairs of faces and keeps the latest entry. Neither holds state, and both rely on unit box
 * axes at right angles.
 */
#include "engine/physics_boxes.h"

#include <algorithm>
#include <utility>

namespace sb::phys {

float Separation(const Box& a, const Box& b, float enough, Vector3& axisOut) {
    const Vector3 t = b.c - a.c;
    float best = -1e30f;
    Vector3 bestAxis = Vector3::Up();
    auto consider = [&](Vector3 l) __attribute__((always_inline)) {
        // Once one axis shows a gap above enough the rest are skipped, so the result then proves a
        // gap but may not be the largest.
        if (best > enough) return;
        const float len = l.Length();
        if (len < 1e-5f) return;  // parallel edges: the face axes cover it
        l = l / len;
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += Get(a.h, i) * std::fabs(Vector3::Dot(a.axis[i], l));
            rb += Get(b.h, i) * std::fabs(Vector3::Dot(b.axis[i], l));
        }
        const float d = Vector3::Dot(t, l);
        // Centres 3 apart on x with half extents of 1 give 3 - 2 = 1, a gap; 1.5 apart gives -0.5,
        // an overlap.
        const float s = std::fabs(d) - (ra + rb);
        if (s > best) {
            best = s;
            bestAxis = d >= 0 ? l : -l;
        }
    };
    for (int i = 0; i < 3; ++i) consider(a.axis[i]);
    for (int i = 0; i < 3; ++i) consider(b.axis[i]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) consider(Vector3::Cross(a.axis[i], b.axis[j]));
    axisOut = bestAxis;
    return best;
}

bool RayBox(const Box& b, Vector3 origin, Vector3 dir, float maxDistance, float& tHit, Vector3& normal) {
    const Vector3 rel = origin - b.c;
    float tMin = -1e30f, tMax = 1e30f;
    int enterAxis = -1;
    float enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        const float o = Vector3::Dot(rel, b.axis[i]);
        const float d = Vector3::Dot(dir, b.axis[i]);
        const float h = Get(b.h, i);
        if (std::fabs(d) < 1e-12f) {
            if (o < -h || o > h) return false;
            continue;
        }
        float t1 = (-h - o) / d, t2 = (h - o) / d;
        float sign = -1;  // entering through the -h face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tMin) {
            tMin = t1;
            enterAxis = i;
            enterSign = sign;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    // tMin is negative when the ray starts inside the box or the box lies behind it.
    if (enterAxis < 0 || tMin < 0 || tMin > maxDistance) return false;
    tHit = tMin;
    normal = b.axis[enterAxis] * enterSign;
    return true;
}

}  // namespace sb::phys
