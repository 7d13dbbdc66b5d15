// Asserts and content faults: an assert that fails reaches the installed handler with its text and
// place, and costs nothing where asserts are compiled out; misuse of the frame shows at the end of
// the frame; a content fault met again and again logs one line per world.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "tests/content_faults.h"

namespace {

struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws instead of aborting, so a test sees the failure and the code after the assert never runs.
void Throwing(const char* condition, const char* message, const char*, int) {
    throw Failed(std::string(message) + " | " + condition);
}

struct WithThrowingAsserts : ::testing::Test {
    sb::AssertHandler previous = sb::SetAssertHandler(Throwing);
    ~WithThrowingAsserts() override { sb::SetAssertHandler(previous); }
};

TEST_F(WithThrowingAsserts, AFailedAssertReachesTheHandlerOnlyWhereAssertsAreCompiledIn) {
    int evaluated = 0;
    SB_ASSERT((++evaluated, true), "never fails");
    EXPECT_EQ(evaluated, SB_ASSERTS ? 1 : 0) << "compiled out, the condition is not even evaluated";
    if (!sb::AssertsEnabled()) GTEST_SKIP() << "the engine is built without asserts";

    sb::World world;
    sb::GameObject& go = world.CreateObject("Parent");
    try {
        (void)go.transform().GetChild(0);
        ADD_FAILURE() << "no assert";
    } catch (const Failed& f) {
        EXPECT_EQ(std::string(f.what()), "child index out of range | i < children_.size()");
    }
    EXPECT_THROW((void)go.componentAt(3), Failed);
    EXPECT_THROW((void)world.gui().label(0), Failed);
}

TEST_F(WithThrowingAsserts, AFrameThatEndsInsideABuildScopeIsCaught) {
    if (!sb::AssertsEnabled()) GTEST_SKIP() << "the engine is built without asserts";
    sb::World world;
    world.Frame(0.02);  // a sound frame passes
    world.BeginBuild();
    world.CreateObject("Half built");
    try {
        world.Frame(0.02);
        ADD_FAILURE() << "no assert";
    } catch (const Failed& f) {
        EXPECT_NE(std::string(f.what()).find("BeginBuild without its EndBuild"), std::string::npos) << f.what();
    }
    world.EndBuild();
}

TEST(ContentErrors, EachLineIsLoggedOncePerWorld) {
    std::vector<std::string> errors;
    sb::Log::SetQuiet(true);
    sb::Log::SetSink([&errors](sb::Log::Level l, std::string_view line) {
        if (l == sb::Log::Level::Error) errors.emplace_back(line);
    });
    const sbtest::ExpectContentFaults expected;
    {
        sb::World world;
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(world.LogContentError("no screen named \"Shop\""), frame == 0);
            world.LoadScene("Nowhere");  // the engine's own faults go the same way
        }
        EXPECT_TRUE(world.LogContentError("no screen named \"Store\"")) << "another name is another fault";
    }
    sb::World fresh;
    EXPECT_TRUE(fresh.LogContentError("no screen named \"Shop\"")) << "a new world reports it again";
    sb::Log::SetSink(nullptr);
    sb::Log::SetQuiet(false);
    EXPECT_EQ(errors, (std::vector<std::string>{"no screen named \"Shop\"", "Unknown scene \"Nowhere\"",
                                                "no screen named \"Store\"", "no screen named \"Shop\""}));
}

}  // namespace
