// The run tracker's two stored counters over the preferences store, and its two launch flags.
#include <gtest/gtest.h>

#include "tests/temp_dir.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "screens/End.h"
#include "screens/GTracker.h"

namespace {

// The tests build a World and then call GTracker's static functions, which take no world argument
// yet read and write that world's preferences. The test code uses world.prefs() to plant raw
// values behind the tracker's back and to check what it stored, so both directions are covered. A
// default World serves where one run is enough. The restart test instead takes a folder from here
// and opens two worlds on it, one after the other.
std::string TempDir() { return sb::test::TempDir("sb_tracker_"); }

sb::World MakeWorld(const std::string& dir) {
    sb::ApplicationInfo info;
    info.dataPath = dir;
    return sb::World(info);
}

TEST(Tracker, AFreshInstallReadsNoDeathsAndNoRatePress) {
    sb::World world;
    EXPECT_EQ(GTracker::deadCount(), 0);
    EXPECT_FALSE(GTracker::pressRateButton());
}

TEST(Tracker, RatePressReadsTrueOnlyForAStoredOne) {
    sb::World world;
    struct Case {
        int stored;
        bool pressed;
    };
    // The -1 and 2 rows rule out a plain non-zero test: only the exact value 1 counts as pressed.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
        world.prefs().SetInt("PRESS_RATE_US", c.stored);
        EXPECT_EQ(GTracker::pressRateButton(), c.pressed) << c.stored;
    }
    world.prefs().SetString("PRESS_RATE_US", "1");  // a text is not the integer 1
    EXPECT_FALSE(GTracker::pressRateButton());
}

TEST(Tracker, WritesGoStraightToTheStoreAndReadsNeverCache) {
    sb::World world;
    GTracker::SetPressRateButton(true);
    // The fallback -5 is a value the tracker does not write here, so a missing key cannot pass for
    // a stored 1 or 0.
    EXPECT_EQ(world.prefs().GetInt("PRESS_RATE_US", -5), 1);
    GTracker::SetPressRateButton(false);
    EXPECT_EQ(world.prefs().GetInt("PRESS_RATE_US", -5), 0);
    GTracker::SetDeadCount(GTracker::deadCount() + 1);
    EXPECT_EQ(world.prefs().GetInt("DEAD_COUNT", -5), 1);
    world.prefs().SetInt("DEAD_COUNT", 41);
    EXPECT_EQ(GTracker::deadCount(), 41);
}

// The count of deaths is never negative and stops at the top of the int range.
TEST(Tracker, TheDeathCountIsNeverNegativeAndDoesNotWrap) {
    sb::World world;
    int warnings = 0;
    sb::Log::SetQuiet(true);
    // The comparison adds 1 for a warning and 0 for other levels. The lambda holds a reference to
    // the local count, so the sink has to be removed before this test returns.
    sb::Log::SetSink([&](sb::Log::Level l, std::string_view) { warnings += l == sb::Log::Level::Warning; });
    world.prefs().SetInt("DEAD_COUNT", -4);
    EXPECT_EQ(GTracker::deadCount(), 0);
    EXPECT_EQ(GTracker::deadCount(), 0);
    EXPECT_EQ(warnings, 1) << "said once, and the store is put right";
    EXPECT_EQ(world.prefs().GetInt("DEAD_COUNT", -1), 0);
    // The increase starts from the corrected 0, not from the raw value: -4 gives 1, not -3.
    world.prefs().SetInt("DEAD_COUNT", -4);
    GTracker::IncreaseDeadCount();
    EXPECT_EQ(GTracker::deadCount(), 1);
    // The first increase reaches INT_MAX and the second must leave it there.
    world.prefs().SetInt("DEAD_COUNT", INT_MAX - 1);
    GTracker::IncreaseDeadCount();
    GTracker::IncreaseDeadCount();
    EXPECT_EQ(GTracker::deadCount(), INT_MAX);
    // The end screen counts each death the same way.
    End& end = world.CreateObject("End").AddComponent<End>();
    end.Enter("End", false);
    EXPECT_EQ(GTracker::deadCount(), INT_MAX);
    world.prefs().SetInt("DEAD_COUNT", 4);
    end.Enter("End", false);
    EXPECT_EQ(GTracker::deadCount(), 5);
    sb::Log::SetSink(nullptr);
    sb::Log::SetQuiet(false);
}

TEST(Tracker, TheCountersSurviveARestart) {
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    {
        sb::World first = MakeWorld(dir);
        GTracker::SetDeadCount(7);
        GTracker::SetPressRateButton(true);
    }
    {
        // The first world is gone by now, so 7 and true have to come back from the shared folder.
        sb::World second = MakeWorld(dir);
        EXPECT_EQ(GTracker::deadCount(), 7);
        EXPECT_TRUE(GTracker::pressRateButton());
    }
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
