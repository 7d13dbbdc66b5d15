// The 4x4 matrices of platform/math.h: transforms, projections, products and the inverse.
#include <algorithm>
#include <cmath>

#include "platform/math.h"

namespace sb {

// Scales along the object's own axes, then rotates, then moves. Each group of four floats in m is
// one rotated, scaled axis, and the last group is the position. With no rotation, scale (2, 3, 4)
// and position (5, 0, 0), the point (1, 1, 1) lands on (7, 3, 4).
Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
    const Vector3 x = q * Vector3{s.x, 0, 0};
    const Vector3 y = q * Vector3{0, s.y, 0};
    const Vector3 z = q * Vector3{0, 0, s.z};
    Matrix4x4 r;
    r.m[0] = x.x, r.m[1] = x.y, r.m[2] = x.z, r.m[3] = 0;
    r.m[4] = y.x, r.m[5] = y.y, r.m[6] = y.z, r.m[7] = 0;
    r.m[8] = z.x, r.m[9] = z.y, r.m[10] = z.z, r.m[11] = 0;
    r.m[12] = p.x, r.m[13] = p.y, r.m[14] = p.z, r.m[15] = 1;
    return r;
}

// fovY is the full vertical angle in degrees; at 90 the half angle's tangent is 1, so t is 1. An
// aspect of zero or less counts as 1. n and f must differ, as the depth terms divide by f - n.
Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
    const float t = 1.0f / sb::Tan(fovY * kDeg2Rad * 0.5f);
    Matrix4x4 r;
    std::fill(r.m, r.m + 16, 0.0f);
    r.at(0, 0) = t / (aspect > 0 ? aspect : 1.0f);
    r.at(1, 1) = t;
    // Camera space looks along +z: w is the distance in front, near maps to -1 and far to +1.
    r.at(2, 2) = (f + n) / (f - n);
    // With n = 1 and f = 3 the depth row is 2z - 3: z = 1 gives -1 over w = 1, and z = 3 gives 3
    // over w = 3, which is +1.
    r.at(2, 3) = -2.0f * f * n / (f - n);
    r.at(3, 2) = 1.0f;
    return r;
}

// Maps a box to -1..1 without a perspective divide. A half height of 5 with aspect 2 puts x = 10
// and y = 5 at 1; with n = 1 and f = 3 depth becomes z - 2. Entries not set here keep the values
// of a default-constructed matrix.
Matrix4x4 Matrix4x4::Orthographic(float halfHeight, float aspect, float n, float f) {
    Matrix4x4 r;
    const float hh = halfHeight > 0 ? halfHeight : 1.0f;
    r.at(0, 0) = 1.0f / (hh * (aspect > 0 ? aspect : 1.0f));
    r.at(1, 1) = 1.0f / hh;
    r.at(2, 2) = 2.0f / (f - n);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

// Applied to a column vector, the product applies `o` first and this matrix second, so the order
// of the operands matters. The result is built apart from both operands.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    const float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    const float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    const float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // A projection leaves the distance in w, and dividing by it gives the perspective: x = 2 with
    // w = 4 becomes 0.5. When w is almost zero the undivided values are returned, which avoids an
    // infinite result.
    const float iw = std::fabs(w) > 1e-12f ? 1.0f / w : 1.0f;
    return {x * iw, y * iw, z * iw};
}

// Leaves out the fourth column and the divide, so a translation has no effect on a direction.
// Scale still changes its length; nothing is normalised.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Cofactor expansion (the classic 4x4 adjugate).
    const float* a = m;
    // Each entry is a signed 3x3 determinant, already in its transposed place, so only the
    // division by the determinant remains.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Reuses the four cofactors that belong to a[0]..a[3]. For a uniform scale of 2, inv[0] is 4
    // and det is 8, so the first entry of the inverse is 0.5.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // Without a usable determinant the caller gets a default-constructed matrix and no sign of
    // failure. The limit is absolute, so a very small scale falls under it too: 1e-7 on all three
    // axes gives a determinant of about 1e-21.
    if (std::fabs(det) < 1e-20f) return r;
    const float id = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * id;
    return r;
}

}  // namespace sb
