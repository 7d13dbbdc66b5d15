// Transcendental functions that give the same bits on every build: the C libraries of the desktop
// and of the web build round sin, atan2, exp and the rest differently in the last place, and a run
// that turns on one such bit plays differently on a replay elsewhere. These use only operations
// IEEE 754 rounds exactly (add, multiply, divide, square root) and exact ones (floor, ldexp,
// frexp), in double precision, so a float result is also within an ulp of the true value.
// Everything the simulation computes goes through these, never through <cmath>'s.
#pragma once

#include <cmath>
#include <limits>

namespace sb {

namespace portable_math {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kLn2 = 0.69314718055994530942;

// sin and cos of r in [-pi/4, pi/4]: Taylor series to the 19th and 18th power in Horner form,
// error below 1e-17 (the coefficients are the doubles nearest to 1/n!).
inline double SinKernel(double r) {
    const double z = r * r;
    return r + r * z *
                   (-0.16666666666666666 +
                    z * (0.008333333333333333 +
                         z * (-0.0001984126984126984 +
                              z * (2.7557319223985893e-06 +
                                   z * (-2.505210838544172e-08 +
                                        z * (1.6059043836821613e-10 +
                                             z * (-7.647163731819816e-13 +
                                                  z * (2.8114572543455206e-15 + z * -8.22063524662433e-18))))))));
}
inline double CosKernel(double r) {
    const double z = r * r;
    return 1 +
           z * (-0.5 + z * (0.041666666666666664 +
                            z * (-0.001388888888888889 +
                                 z * (2.48015873015873e-05 +
                                      z * (-2.755731922398589e-07 +
                                           z * (2.08767569878681e-09 +
                                                z * (-1.1470745597729725e-11 +
                                                     z * (4.779477332387385e-14 + z * -1.5619206968586225e-16))))))));
}

// x = k * pi/2 + r with |r| <= pi/4 (pi/2 in three parts, so k * part is exact for |k| < 2^20).
inline double Reduce(double x, long& k) {
    constexpr double kP1 = 1.5707963109016418457031250;      // 26 bits
    constexpr double kP2 = 1.5893254712295857338793576e-08;  // the next 26
    constexpr double kP3 = 6.1232339957367660359545413e-17;  // the rest
    const double q = std::floor(x / kHalfPi + 0.5);
    k = static_cast<long>(q);
    return ((x - q * kP1) - q * kP2) - q * kP3;
}

inline double Sin(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    long k = 0;
    const double r = Reduce(x, k);
    switch (k & 3) {
        case 0:
            return SinKernel(r);
        case 1:
            return CosKernel(r);
        case 2:
            return -SinKernel(r);
        default:
            return -CosKernel(r);
    }
}
inline double Cos(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    long k = 0;
    const double r = Reduce(x, k);
    switch (k & 3) {
        case 0:
            return CosKernel(r);
        case 1:
            return -SinKernel(r);
        case 2:
            return -CosKernel(r);
        default:
            return SinKernel(r);
    }
}

// 1 / (2n + 1) for n = 0..11.
constexpr double kOddReciprocals[12] = {1.0,      1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
                                        1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};

// atan of x in [0, 1].
inline double AtanUnit(double x) {
    // atan(x) = pi/4 + atan((x - 1) / (x + 1)) moves x above tan(pi/8) below it, then one halving
    // (atan(x) = 2 atan(x / (1 + sqrt(1 + x^2)))) leaves |t| < 0.2 for a series of 13 terms.
    double base = 0;
    if (x > 0.41421356237309504880) {
        base = kPi / 4;
        x = (x - 1) / (x + 1);
    }
    x = x / (1 + std::sqrt(1 + x * x));
    const double z = x * x;
    double sum = 1.0 / 25;
    for (int n = 11; n >= 0; --n) sum = kOddReciprocals[n] - z * sum;
    return base + 2 * x * sum;
}

inline double Atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0 && ay == 0) return std::signbit(x) ? (std::signbit(y) ? -kPi : kPi) : y;  // atan2(+-0, -0) = +-pi
    double a;
    if (std::isinf(ax) && std::isinf(ay))
        a = kPi / 4;
    else if (ay <= ax)
        a = AtanUnit(ay / ax);
    else
        a = kHalfPi - AtanUnit(ax / ay);
    if (std::signbit(x)) a = kPi - a;
    return std::signbit(y) ? -a : a;
}

inline double Exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.5) return std::numeric_limits<double>::infinity();
    if (x < -745.5) return 0;
    constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2
    // Taylor series to the 14th power in Horner form (the doubles nearest to 1/n!).
    static constexpr double kC[15] = {1.0,
                                      1.0,
                                      0.5,
                                      0.16666666666666666,
                                      0.041666666666666664,
                                      0.008333333333333333,
                                      0.001388888888888889,
                                      0.0001984126984126984,
                                      2.48015873015873e-05,
                                      2.7557319223985893e-06,
                                      2.755731922398589e-07,
                                      2.505210838544172e-08,
                                      2.08767569878681e-09,
                                      1.6059043836821613e-10,
                                      1.1470745597729725e-11};
    double sum = kC[14];
    for (int n = 13; n >= 0; --n) sum = kC[n] + r * sum;
    return std::ldexp(sum, static_cast<int>(k));
}

// Natural logarithm.
inline double Log(double x) {
    if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // ln(m) = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double sum = 1.0 / 25;
    for (int n = 11; n >= 0; --n) sum = kOddReciprocals[n] + s2 * sum;
    return 2 * s * sum + e * kLn2;
}

inline double Pow(double b, double e) {
    if (e == 0) return 1;
    if (std::isnan(b) || std::isnan(e)) return std::numeric_limits<double>::quiet_NaN();
    if (b == 0) return e > 0 ? 0 : std::numeric_limits<double>::infinity();
    if (b < 0) {
        if (e != std::floor(e)) return std::numeric_limits<double>::quiet_NaN();
        const double m = Exp(e * Log(-b));
        return std::fmod(e, 2) != 0 ? -m : m;
    }
    return Exp(e * Log(b));
}

}  // namespace portable_math

inline float Sin(float x) { return static_cast<float>(portable_math::Sin(x)); }
inline float Cos(float x) { return static_cast<float>(portable_math::Cos(x)); }
inline float Tan(float x) { return static_cast<float>(portable_math::Sin(x) / portable_math::Cos(x)); }
inline float Atan2(float y, float x) { return static_cast<float>(portable_math::Atan2(y, x)); }
// Outside [-1, 1] both are NaN, as the C library's are.
inline float Asin(float x) {
    if (!(std::fabs(x) <= 1)) return std::numeric_limits<float>::quiet_NaN();
    const double d = x;
    return static_cast<float>(portable_math::Atan2(d, std::sqrt((1 - d) * (1 + d))));
}
inline float Acos(float x) {
    if (!(std::fabs(x) <= 1)) return std::numeric_limits<float>::quiet_NaN();
    const double d = x;
    return static_cast<float>(portable_math::Atan2(std::sqrt((1 - d) * (1 + d)), d));
}
inline float Exp(float x) { return static_cast<float>(portable_math::Exp(x)); }
inline float Exp2(float x) {
    return static_cast<float>(portable_math::Exp(static_cast<double>(x) * portable_math::kLn2));
}
inline float Log2(float x) { return static_cast<float>(portable_math::Log(x) / portable_math::kLn2); }
inline float Pow(float b, float e) { return static_cast<float>(portable_math::Pow(b, e)); }
inline float Cbrt(float x) {
    if (x == 0 || !std::isfinite(x)) return x;
    const double a = std::fabs(static_cast<double>(x));
    double y = portable_math::Exp(portable_math::Log(a) / 3);
    y -= (y * y * y - a) / (3 * y * y);  // one Newton step
    return static_cast<float>(std::signbit(x) ? -y : y);
}

}  // namespace sb
