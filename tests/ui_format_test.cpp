// The composite formatter: items, alignment, custom and standard numeric formats, escapes, and
// what malformed formats produce.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/format.h"

namespace {

using sb::FormatArg;

struct Case {
    const char* format;
    FormatArg arg;
    const char* want;
};

TEST(UiFormat, NumericFormatsOverIntegersAndFloatingValues) {
    const Case cases[] = {
        // plain items
        {"{0}", 42, "42"},
        {"{0}", -7, "-7"},
        {"{0}", int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
        {"{0}", 2.5, "2.5"},
        {"{0}", 0.1f, "0.1"},  // shortest at float precision, not 0.100000001
        {"{0}", 1.0 / 3, "0.3333333333333333"},
        {"{0}", 1e20, "1E+20"},
        {"{0}", "text", "text"},
        {"{0}", true, "True"},
        {"Score: {0}!", 12, "Score: 12!"},
        // zero placeholders and decimals
        {"{0:0.0}", 3.14159, "3.1"},
        {"{0:0.0}", 5, "5.0"},
        {"{0:0.0}", 0.05, "0.1"},  // half away from zero
        {"{0:0.0}", -0.05, "-0.1"},
        {"{0:0.0}", -0.04, "0.0"},  // rounds to zero: no minus sign
        {"{0:0.00}", 1.005, "1.01"},
        {"{0:0.}", 2.5, "3"},
        {"{0:0.}", 2.4f, "2"},
        {"{0:00}", 7, "07"},
        {"{0:00}", 123, "123"},
        {"{0:000.00}", 3.14159, "003.14"},
        {"{0:0.0#}", 2.5, "2.5"},
        {"{0:0.0#}", 2.567, "2.57"},
        {"{0:#.##}", 0.5, ".5"},
        {"{0:#}", 0, ""},
        // grouping, scaling, percent, literals
        {"{0:#,0}", 1234567, "1,234,567"},
        {"{0:#,0}", 999, "999"},
        {"{0:#,0}", -1000, "-1,000"},
        {"{0:#,##0.00}", 1234.5, "1,234.50"},
        {"{0:0,}", 1234567, "1235"},
        {"{0:0,,.0}", 2500000, "2.5"},
        {"{0:0%}", 0.256, "26%"},
        {"{0:0 'pts'}", 12, "12 pts"},
        {"{0:\\#0}", 5, "#5"},
        // sections: positive;negative;zero
        {"{0:0.0;(0.0);nil}", 2.25, "2.3"},
        {"{0:0.0;(0.0);nil}", -2.25, "(2.3)"},
        {"{0:0.0;(0.0);nil}", 0, "nil"},
        {"{0:0.0;(0.0);nil}", 0.01, "nil"},  // zero once rounded
        // standard formats
        {"{0:D4}", 42, "0042"},
        {"{0:D}", -42, "-42"},
        {"{0:F2}", 3.14159, "3.14"},
        {"{0:F}", 2, "2.00"},
        {"{0:F0}", 2.5, "3"},
        {"{0:N0}", 1234567.6, "1,234,568"},
        {"{0:N1}", -1234.56, "-1,234.6"},
        {"{0:P1}", 0.1234, "12.3%"},
        {"{0:X}", 255, "FF"},
        {"{0:x4}", 255, "00ff"},
        {"{0:X}", -1, "FFFFFFFF"},
        {"{0:G3}", 3.14159, "3.14"},
        // text ignores numeric formats
        {"{0:0.00}", "abc", "abc"},
    };
    std::string out;
    for (const Case& c : cases) {
        out = "stale";
        EXPECT_TRUE(sb::FormatTo(out, c.format, c.arg)) << c.format;
        EXPECT_EQ(out, c.want) << c.format;
    }
}

TEST(UiFormat, ItemsBracesAndAlignment) {
    std::string out;
    EXPECT_TRUE(sb::FormatTo(out, "{1:0.} / {0:00} {2}", 5, 2.6, "gems"));
    EXPECT_EQ(out, "3 / 05 gems");
    EXPECT_TRUE(sb::FormatTo(out, "{0}{0}{1}", 1, 2));
    EXPECT_EQ(out, "112");
    EXPECT_TRUE(sb::FormatTo(out, "{{{0}}} }}{{", 7));
    EXPECT_EQ(out, "{7} }{");
    EXPECT_TRUE(sb::FormatTo(out, "[{0,5}][{0,-5}][{0,2}][{ 0 , 3 :0.0}]", 42));
    EXPECT_EQ(out, "[   42][42   ][42][42.0]");
    EXPECT_TRUE(sb::FormatTo(out, "market://details?id={0}", "com.switchback.game"));
    EXPECT_EQ(out, "market://details?id=com.switchback.game");
    EXPECT_TRUE(sb::FormatTo(out, "no items"));
    EXPECT_EQ(out, "no items");
    // AppendFormat adds to what is there.
    out = "Best: ";
    EXPECT_TRUE(sb::AppendFormat(out, "{0}", {10}));
    EXPECT_EQ(out, "Best: 10");
}

TEST(UiFormat, MalformedFormatsAreCopiedAndReported) {
    const struct {
        const char* format;
        const char* want;
    } cases[] = {
        {"{1}", "{1}"},        // missing argument
        {"a {0", "a {0"},      // no closing brace
        {"{x} {0}", "{x} 5"},  // not an index; the rest still formats
        {"{-1}", "{-1}"},
        {"{0,abc}", "{0,abc}"},                                // not a width
        {"{99999999999999999999}", "{99999999999999999999}"},  // absurd index
        {"a } b {0}", "a } b 5"},                              // lone closing brace
        {"{}", "{}"},
        {"{0:Q}", "5"},  // unknown standard format: the plain value
        {"{0:0.0", "{0:0.0"},
        {"{", "{"},
        {"}", "}"},
    };
    std::string out;
    for (const auto& c : cases) {
        EXPECT_FALSE(sb::FormatTo(out, c.format, 5)) << c.format;
        EXPECT_EQ(out, c.want) << c.format;
    }
    // Standard formats that do not fit a floating value write it plainly.
    EXPECT_FALSE(sb::FormatTo(out, "{0:D3}", 2.5));
    EXPECT_EQ(out, "2.5");
    EXPECT_FALSE(sb::FormatTo(out, "{0:X}", 2.5));
    EXPECT_EQ(out, "2.5");
}

TEST(UiFormat, NonFiniteValuesHaveNames) {
    std::string out;
    sb::FormatTo(out, "{0} {1:0.0} {2:F2}", std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::infinity(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(out, "NaN Infinity -Infinity");
}

TEST(UiFormat, AReusedStringKeepsItsStorage) {
    std::string out;
    out.reserve(64);
    const char* before = out.data();
    for (int i = 0; i < 1000; ++i) sb::FormatTo(out, "{0:#,0} / {1:0.0} {2}", i * 1000, i / 7.0, "pts");
    EXPECT_EQ(out.data(), before);
    EXPECT_EQ(out, "999,000 / 142.7 pts");
}

}  // namespace

namespace {

// Formats built from the characters that matter to the parser, from a fixed seed: whatever they
// are, formatting ends, text outside items passes through, and a format without braces comes
// out unchanged. Run under the sanitizers this also catches reads past the format's end.
TEST(UiFormat, ArbitraryFormatsEndAndKeepTheirPlainText) {
    const char alphabet[] = "{}{}{}0#.,:;-%'\"\\E9aX ,0123";
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::string format, out, plain;
    for (int round = 0; round < 3000; ++round) {
        format.clear();
        const int len = static_cast<int>(next() % 24);
        for (int i = 0; i < len; ++i) format.push_back(alphabet[next() % (sizeof alphabet - 1)]);
        const FormatArg args[] = {int64_t{-1234567}, 0.5f, 9.99e15, "txt"};
        out.clear();
        sb::AppendFormat(out, format, args, 4);
        // Literal text before the first brace is copied as it stands.
        const std::size_t brace = format.find_first_of("{}");
        EXPECT_EQ(out.compare(0, brace == std::string::npos ? format.size() : brace, format, 0,
                              brace == std::string::npos ? format.size() : brace),
                  0)
            << format;
        if (brace == std::string::npos) {
            EXPECT_EQ(out, format);
        }
        // Each numeric format alone is also total.
        plain.clear();
        for (const FormatArg& a : args) sb::AppendNumber(plain, a, format);
    }
}

}  // namespace
