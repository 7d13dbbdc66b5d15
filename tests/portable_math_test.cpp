// The simulation's transcendental functions: within an ulp of the true value over the ranges the
// game uses, the C library's answers at the special values, and no <cmath> transcendental left in
// the code that shapes a run (the C libraries of the builds round them differently).
#include <gtest/gtest.h>

#include <dirent.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/portable_math.h"

namespace {

// Distance in float ulps between `got` and the true value (computed in long double).
double Ulps(float got, long double truth) {
    // The truth is rounded to float first, so a value too large for a float becomes infinity and
    // the answer must then be that same signed infinity. The 1e9 stands for a mismatch and exceeds
    // every limit used below.
    const float t = static_cast<float>(truth);
    if (std::isnan(t)) return std::isnan(got) ? 0 : 1e9;
    if (std::isinf(t) || std::isinf(got)) return got == t ? 0 : 1e9;
    // One ulp is the gap from |t| up to the next float, so at t = 1 it is 2^-23. At t = 0 it is
    // the smallest subnormal, which keeps the division from being by zero.
    const long double ulp = std::nextafter(std::fabs(t), INFINITY) - std::fabs(t);
    // The difference is taken in long double, so fractions of an ulp survive: a correctly rounded
    // answer scores at most 0.5.
    return static_cast<double>(std::fabs(static_cast<long double>(got) - truth) / ulp);
}

TEST(PortableMath, EachFunctionIsWithinAnUlpOverItsRange) {
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to these plain function pointers.
        // Their long double parameter selects the long double overloads.
        float (*f)(float);
        long double (*truth)(long double);
        float lo, hi;
    };
    // The ranges stay where the answers are finite: Tan stops short of pi/2 (about 1.5708), Log2
    // starts above zero, and exp(80), about 5.5e34, still fits in a float.
    const Case cases[] = {
        {"Sin", sb::Sin, [](long double x) { return std::sin(x); }, -1000, 1000},
        {"Cos", sb::Cos, [](long double x) { return std::cos(x); }, -1000, 1000},
        {"Tan", sb::Tan, [](long double x) { return std::tan(x); }, -1.5f, 1.5f},
        {"Asin", sb::Asin, [](long double x) { return std::asin(x); }, -1, 1},
        {"Acos", sb::Acos, [](long double x) { return std::acos(x); }, -1, 1},
        {"Exp", sb::Exp, [](long double x) { return std::exp(x); }, -80, 80},
        {"Exp2", sb::Exp2, [](long double x) { return std::exp2(x); }, -100, 100},
        {"Log2", sb::Log2, [](long double x) { return std::log2(x); }, 1e-6f, 1e6f},
        {"Cbrt", sb::Cbrt, [](long double x) { return std::cbrt(x); }, -1e5f, 1e5f},
    };
    for (const Case& c : cases) {
        double worst = 0;
        float at = 0;
        for (int i = 0; i <= 20000; ++i) {
            // Both ends are sampled: i = 0 gives lo and i = 20000 gives hi. For Asin that is
            // exactly -1 and 1, never a value outside the domain.
            const float x = c.lo + (c.hi - c.lo) * static_cast<float>(i) / 20000;
            const double u = Ulps(c.f(x), c.truth(x));
            if (u > worst) {
                worst = u;
                at = x;
            }
        }
        EXPECT_LE(worst, 1.0) << c.name << " at " << at;
    }
    // The two-argument functions are sampled on a grid instead: y in steps of 0.05 and x in steps
    // of 0.5, both from -10 to 10, so the axes and the origin are included.
    double worst = 0;
    for (int i = 0; i <= 400; ++i)
        for (int k = 0; k <= 40; ++k) {
            const float y = -10 + 20 * static_cast<float>(i) / 400, x = -10 + 20 * static_cast<float>(k) / 40;
            worst = std::fmax(worst, Ulps(sb::Atan2(y, x), std::atan2(static_cast<long double>(y), x)));
            // Pow is compared for positive bases only, because a negative base with a fractional
            // exponent has no real value.
            if (x > 0) worst = std::fmax(worst, Ulps(sb::Pow(x, y), std::pow(static_cast<long double>(x), y)));
        }
    EXPECT_LE(worst, 1.0) << "Atan2 and Pow";
}

TEST(PortableMath, SpecialValuesAnswerAsTheCLibraryDoes) {
    const float inf = INFINITY, nan = NAN;
    EXPECT_EQ(sb::Sin(0.0f), 0.0f);
    EXPECT_EQ(sb::Cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(sb::Sin(inf)) && std::isnan(sb::Cos(nan)));
    EXPECT_EQ(sb::Atan2(0.0f, 1.0f), 0.0f);
    // The sign of a zero y picks the side of the negative x axis: +0 gives +pi and -0 gives -pi.
    EXPECT_FLOAT_EQ(sb::Atan2(0.0f, -1.0f), std::atan2(0.0f, -1.0f));
    EXPECT_FLOAT_EQ(sb::Atan2(-0.0f, -1.0f), std::atan2(-0.0f, -1.0f));
    EXPECT_FLOAT_EQ(sb::Atan2(1.0f, 0.0f), std::atan2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(sb::Atan2(inf, inf), std::atan2(inf, inf));
    EXPECT_TRUE(std::isnan(sb::Asin(1.5f)) && std::isnan(sb::Acos(-1.0001f)));
    EXPECT_EQ(sb::Exp(0.0f), 1.0f);
    EXPECT_EQ(sb::Exp(-1000.0f), 0.0f);
    EXPECT_EQ(sb::Exp(1000.0f), inf);
    EXPECT_EQ(sb::Log2(8.0f), 3.0f);
    EXPECT_EQ(sb::Log2(0.0f), -inf);
    EXPECT_TRUE(std::isnan(sb::Log2(-1.0f)));
    EXPECT_EQ(sb::Pow(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(sb::Pow(0.0f, 2.0f), 0.0f);
    // A negative base is valid with an integer exponent, and an odd one keeps the sign. The
    // exponent 0.5 on the next line has no real answer.
    EXPECT_EQ(sb::Pow(-2.0f, 3.0f), -8.0f);
    EXPECT_TRUE(std::isnan(sb::Pow(-2.0f, 0.5f)));
    EXPECT_EQ(sb::Cbrt(-27.0f), -3.0f);
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PortableMath, TheCodeThatShapesARunCallsNoCLibraryTranscendental) {
    const std::string root = SB_SOURCE_DIR;
    // The sound synthesis and the promotion's picture shape no run (nor do the demos, in demos/).
    const std::vector<std::string> exempt = {"engine/synth", "platform/engine/synth.h", "content/sound",
                                             "content/promo_", "platform/portable_math.h"};
    // A match needs the std:: prefix and an opening parenthesis, with an optional f suffix, so
    // std::sinf( is found but std::sqrt( is not. The raw text is searched, so a call quoted in a
    // comment counts too.
    const std::regex call(
        R"(std::(sin|cos|tan|asin|acos|atan|atan2|exp|exp2|expm1|log|log2|log10|log1p|pow|sinh|cosh|tanh|hypot|cbrt)f?\s*\()");
    std::vector<std::string> found;
    for (const char* folder :
         {"run", "characters", "screens", "services", "content", "engine", "platform", "platform/engine", "sdk"}) {
        // The listing does not descend into subfolders, which is why platform/engine is named
        // beside platform.
        DIR* d = ::opendir((root + "/" + folder).c_str());
        ASSERT_NE(d, nullptr) << folder;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            const auto endsWith = [&name](const std::string& tail) {
                return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
            };
            if (!endsWith(".h") && !endsWith(".cpp")) continue;
            const std::string rel = std::string(folder) + "/" + name;
            bool skip = false;
            // Exemptions are prefixes of the relative path: "engine/synth" covers every .h and
            // .cpp file in engine whose name starts with synth.
            for (const std::string& x : exempt) skip = skip || rel.compare(0, x.size(), x) == 0;
            if (!skip && std::regex_search(Read(root + "/" + rel), call)) found.push_back(rel);
        }
        ::closedir(d);
    }
    EXPECT_TRUE(found.empty()) << "use platform/portable_math.h in " << ::testing::PrintToString(found);
}

}  // namespace
