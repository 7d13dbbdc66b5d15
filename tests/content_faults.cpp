// Installs, for the whole test program, the handler that fails a test on a content fault it did
// not declare (see tests/content_faults.h), and shows that it does.
#include "tests/content_faults.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string_view>

#include "engine/content_faults.h"
#include "platform/engine.h"

namespace sbtest {

namespace {
// Sends each content fault the engine reports to the expectation in force, or fails the running
// test if there is none. The environment installs the handler before the tests run, and the
// handler passes each line to MetContentFault. This pointer is the innermost live expectation.
ExpectContentFaults* g_expecting = nullptr;
}  // namespace

void MetContentFault(const std::string& line) {
    if (g_expecting)
        g_expecting->lines_.push_back(line);
    else
        ADD_FAILURE() << "content fault the test did not declare (sbtest::ExpectContentFaults): " << line;
}

// Expectations nest as a stack: each keeps the one it replaces and restores it on destruction, so
// they must end in reverse order.
ExpectContentFaults::ExpectContentFaults() : outer_(g_expecting) { g_expecting = this; }
ExpectContentFaults::~ExpectContentFaults() { g_expecting = outer_; }

namespace {

struct ContentFaultsFail : ::testing::Environment {
    void SetUp() override {
        sb::SetContentFaultHandler([](std::string_view line) { MetContentFault(std::string(line)); });
    }
    void TearDown() override { sb::SetContentFaultHandler(nullptr); }
};
// Registered during static initialisation, before the tests run; googletest owns and deletes the
// environment.
[[maybe_unused]] ::testing::Environment* const kInstalled = ::testing::AddGlobalTestEnvironment(new ContentFaultsFail);

TEST(ContentFaults, OneTheTestDidNotDeclareFailsIt) {
    if (!sb::AssertsEnabled()) GTEST_SKIP() << "content faults only fail tests where asserts are compiled in";
    sb::Log::SetQuiet(true);
    // Catches the failure raised inside, and passes only if there is exactly one with this text.
    EXPECT_NONFATAL_FAILURE(
        {
            sb::World world;
            world.LoadScene("Nowhere");
        },
        "content fault the test did not declare");
    {
        const ExpectContentFaults expected;
        sb::World world;
        world.LoadScene("Nowhere");
        EXPECT_EQ(expected.lines(), (std::vector<std::string>{"Unknown scene \"Nowhere\""}));
    }
    sb::Log::SetQuiet(false);
}

}  // namespace
}  // namespace sbtest
