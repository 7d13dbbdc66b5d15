// Small value types shared by the game and the engine: vectors, colours, quaternions, matrices,
// rays and boxes.
// Conventions: y is up, the track runs along +z (forward) and +x (right); angles are in degrees;
// euler angles apply roll (z), then pitch (x), then yaw (y), so a yaw of 90 turns +z into +x.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/portable_math.h"

namespace sb {

// Provides plain float value types whose operations return new values and keep no shared state.
// Angles enter and leave in degrees and are turned into radians only around the trigonometric
// calls. Rotations are quaternions: AngleAxis makes one, Euler multiplies three of them, the
// product with a vector applies one, and EulerAngles reads the angles back from rotation matrix
// terms. Most rotation code expects unit quaternions. Interpolation does not clamp its parameter,
// so callers that need the range 0 to 1 pass it through Clamp01 first.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison of both components, with no tolerance.
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact comparison, as the game compares its two running directions.
    constexpr bool operator==(const Vector3&) const = default;

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // Spares the square root when lengths are only compared; the limit must then be squared too,
    // so a radius of 5 is tested against 25.
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        const float l = Length();
        // A vector of length 1e-8 or less gives the zero vector instead of a division by almost
        // zero, so the result is not always of unit length.
        return l > 1e-8f ? *this / l : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of arguments sets the sign: Cross(Right, Up) is Forward, while Cross(Up, Right)
    // points the other way.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // At t = 1 the sum a + (b - a) can differ from b in the last bits, so an exact comparison with
    // the end point may fail.
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
};

constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// The operators treat alpha like the other channels and clamp nothing: White() + White() has every
// channel at 2, alpha included.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    static constexpr Color Lerp(Color x, Color y, float t) { return x + (y - x) * t; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // 0xRRGGBB, opaque.
    static constexpr Color Hex(uint32_t rgb, float alpha = 1.0f) {
        // Each byte is shifted down and masked, and bits above the lowest 24 are ignored. 0xFF8000
        // gives r = 1, g = 128/255 (about 0.502) and b = 0.
        return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f,
                alpha};
    }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion Identity() { return {}; }

    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
    Vector3 operator*(Vector3 v) const {
        const Vector3 u{x, y, z};
        const Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        const Vector3 n = axis.Normalized();
        const float h = degrees * kDeg2Rad * 0.5f;
        const float s = sb::Sin(h);
        return {n.x * s, n.y * s, n.z * s, sb::Cos(h)};
    }
    // Roll about z, then pitch about x, then yaw about y.
    static Quaternion Euler(Vector3 deg) {
        return AngleAxis(deg.y, {0, 1, 0}) * AngleAxis(deg.x, {1, 0, 0}) * AngleAxis(deg.z, {0, 0, 1});
    }
    static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
    // Angles in [0, 360), the inverse of Euler.
    Vector3 EulerAngles() const;
    Quaternion Normalized() const {
        const float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 0 ? Quaternion{x / l, y / l, z / l, w / l} : Quaternion{};
    }
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Spherical interpolation the shortest way round.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    // Angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b) {
        // atan2 of the relative rotation stays exact near zero, where acos of a dot product does not.
        const Quaternion r = a.Inverse() * b;
        const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        return 2.0f * sb::Atan2(s, std::fabs(r.w)) * kRad2Deg;
    }
};

inline Vector3 Quaternion::EulerAngles() const {
    // Rotation matrix terms of q = Ry * Rx * Rz.
    const float m12 = 2 * (y * z - w * x);  // -sin(pitch)
    const float sp = -m12;
    float pitch, yaw, roll;
    if (std::fabs(sp) >= 0.99999f) {
        pitch = std::copysign(90.0f, sp);
        // Gimbal lock: fold roll into yaw.
        const float m20 = 2 * (x * z - w * y);
        const float m00 = 1 - 2 * (y * y + z * z);
        yaw = sb::Atan2(-m20, m00) * kRad2Deg;
        roll = 0;
    } else {
        pitch = sb::Asin(sp) * kRad2Deg;
        const float m02 = 2 * (x * z + w * y);
        const float m22 = 1 - 2 * (x * x + y * y);
        const float m10 = 2 * (x * y + w * z);
        const float m11 = 1 - 2 * (x * x + z * z);
        yaw = sb::Atan2(m02, m22) * kRad2Deg;
        roll = sb::Atan2(m10, m11) * kRad2Deg;
    }
    auto wrap = [](float a) {
        a = std::fmod(a, 360.0f);
        if (a < 0) a += 360.0f;
        if (a >= 359.9995f) a = 0.0f;
        return a;
    };
    return {wrap(pitch), wrap(yaw), wrap(roll)};
}

inline Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .Normalized();
    }
    const float th = sb::Acos(d);
    const float s = sb::Sin(th);
    const float wa = sb::Sin((1 - t) * th) / s, wb = sb::Sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Extrapolates outside 0 to 1: Lerp(10, 20, 1.5) is 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; }  // NaN reads as 0
// a + b held at the int range instead of wrapping: counters that only grow (gems, scores, deaths)
// stop at the top.
constexpr int32_t SaturatingAdd(int32_t a, int32_t b) {
    int32_t sum = 0;
    // The builtin returns true when the sum does not fit, and the wrapped value it stored is then
    // ignored.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Overflow needs both operands to have the same sign, so the sign of b alone tells which end
    // was passed: INT32_MAX + 1 stays at INT32_MAX.
    return b > 0 ? INT32_MAX : INT32_MIN;
}

// ---------------------------------------------------------------------------------------------
// Matrices and rays

// A 4x4 matrix, column-major (m[column * 4 + row]), acting on column vectors.
struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Right-handed view looking along the camera's +z (the engine's forward); depth -1..1 (GL).
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    static Matrix4x4 Orthographic(float halfHeight, float aspect, float nearPlane, float farPlane);
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;  // with the perspective divide
    Vector3 MultiplyVector(Vector3 v) const;
    // General inverse; identity when singular.
    Matrix4x4 Inverse() const;
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box.
struct Bounds {
    Vector3 min, max;
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
};

}  // namespace sb
