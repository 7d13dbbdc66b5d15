// Numbers read from outside input: whole text, in range, or refused; and the options built on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/number_text.h"

namespace {

// Each row gives the text, the inclusive range and the expected result; value counts only when ok
// is true. Rows at the exact ends of int64_t sit beside ones just past them, so an overflow has to
// be refused and not clamped or wrapped.
TEST(NumberText, IntegersReadWholeAndInRangeOrNotAtAll) {
    struct Case {
        const char* text;
        int64_t min, max;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"0", 0, 10, true, 0},
        {"10", 0, 10, true, 10},
        {"+7", 0, 10, true, 7},
        {"-3", -5, 5, true, -3},
        {"11", 0, 10, false, 0},
        {"-1", 0, 10, false, 0},
        {"4294967297", 0, INT32_MAX, false, 0},  // would read as 1 through a 32-bit cast
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, 0, true, INT64_MIN},
        {"9223372036854775808", 0, INT64_MAX, false, 0},
        {"99999999999999999999999", 0, INT64_MAX, false, 0},
        {"", 0, 10, false, 0},
        {"-", -5, 5, false, 0},
        {"5junk", 0, 10, false, 0},
        {" 5", 0, 10, false, 0},
        {"5 ", 0, 10, false, 0},
        {"0x5", 0, 10, false, 0},
        {"5.0", 0, 10, false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -42, so finding it afterwards proves that a refused text wrote nothing,
        // not even a partial result such as the 5 of "5junk".
        int64_t v = -42;
        EXPECT_EQ(sb::ParseInteger(c.text, c.min, c.max, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : -42) << '"' << c.text << "\" must leave the output alone when refused";
    }
}

TEST(NumberText, DecimalsAreFinitePlainNumbersInRange) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // All rows are read with the range 0 to 1, so 1.5 and -0.1 are well formed and fail on range
    // alone. "-0" passes because negative zero compares equal to 0, and 1e999 is too large for a
    // double.
    const Case cases[] = {{"0.5", true, 0.5}, {"1", true, 1},      {"-0", true, 0},    {"1e0", true, 1},
                          {"1.5", false, 0},  {"-0.1", false, 0},  {"nan", false, 0},  {"inf", false, 0},
                          {"0x1", false, 0},  {" 0.5", false, 0},  {"0.5x", false, 0}, {"", false, 0},
                          {".", false, 0},    {"1e999", false, 0}, {"0.5 ", false, 0}};
    for (const Case& c : cases) {
        double v = -42;
        EXPECT_EQ(sb::ParseDecimal(c.text, 0, 1, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    std::string error;
    double v = 0;
    EXPECT_FALSE(sb::ParseDecimalOption("--ads-fill", "2", 0, 1, v, error));
    EXPECT_EQ(error, "bad value for --ads-fill: 2 (expected a number from 0 to 1)");
}

// Runs the option parser on args as if they came from a command line. args is taken by value
// because argv points into its strings, which must stay alive and writable during the call.
sb::Options Parsed(std::vector<std::string> args, bool& ok, std::string& error) {
    // The program name goes in before any pointer is taken, since inserting later could move the
    // strings and leave argv dangling.
    args.insert(args.begin(), "switchback");
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& a : args) argv.push_back(a.data());
    sb::Options o;
    ok = sb::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
    return o;
}

TEST(NumberText, NumericOptionsRefuseWhatWouldWrapOrCarryTrailingText) {
    // Some values would look valid after a 32-bit wrap: 4294967297 is 2^32 + 1 and would become 1,
    // and 4294967936 is 2^32 + 640 and would become a width of 640. 2147483648 is one past the
    // largest int.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--runs", "4294967297"},
             {"--runs", "2147483648"},
             {"--frames", "10frames"},
             {"--frames", "99999999999999999999"},
             {"--seed", "-1"},
             {"--screenshot-frame", "1.5"},
             {"--window", "4294967936x480"},
             {"--window", "640x480junk"},
             {"--window", "640x"},
             {"--window", "x480"},
             {"--window", "640x480x2"},
             {"--window", "63x480"},
         }) {
        // Starts as the opposite of the expected result, so the check fails if the parser's answer
        // never arrives.
        bool ok = true;
        std::string error;
        Parsed(args, ok, error);
        EXPECT_FALSE(ok) << args[0] << ' ' << args[1];
        EXPECT_NE(error.find(args[1]), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    bool ok = false;
    std::string error;
    // The accepted side of the same limits: the largest int for runs, and a capital X as the size
    // separator.
    const sb::Options o =
        Parsed({"--runs", "2147483647", "--window", "640X480", "--seed", "9223372036854775807"}, ok, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(o.runs, 2147483647);
    EXPECT_EQ(o.windowWidth, 640);
    EXPECT_EQ(o.windowHeight, 480);
    EXPECT_EQ(o.seed, 9223372036854775807ull);
}

}  // namespace
