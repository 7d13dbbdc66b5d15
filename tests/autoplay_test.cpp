// The autopilot plays whole seeded runs of the game scene: runs cross theme switches, end by one of
// the three deaths, are reported frame-exactly the same for the same seed, and their progress is
// saved; the binary writes the report that --report names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "tests/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "app/autopilot.h"
#include "app/session.h"
#include "content/content.h"
#include "engine/input_feed.h"
#include "engine/world_test_hook.h"
#include "platform/prefs.h"
#include "run/GameManager.h"

namespace {

using sb::test::FreshDir;

struct Played {
    std::string json;
    int best = 0, gems = 0, loopCount = 0;
    long frames = 0;
};

Played Play(uint64_t seed, int runs, const std::string& dir) {
    sb::Options o;
    o.headless = true;
    o.autoplay = true;
    o.runs = runs;
    o.seed = seed;
    o.seeded = true;
    o.dataDir = dir;
    sb::Session session(o);
    std::string error;
    EXPECT_TRUE(session.Init(error)) << error;
    long frames = 0;
    while (session.Step(sb::Session::kHeadlessFrame) && frames < 400000) ++frames;
    Played p;
    p.json = session.report().ToJson();
    p.frames = frames;
    p.best = session.world().prefs().GetInt("BEST", -1);
    p.gems = session.world().prefs().GetInt("GEM", -1);
    if (GameManager* gm = GameManager::instance()) p.loopCount = gm->loopCount;
    session.Finish();
    return p;
}

TEST(Autoplay, SeededRunsCrossThemeSwitchesAndSaveTheirProgress) {
    sb::Log::SetQuiet(true);
    const Played p = Play(5, 6, FreshDir("autoplay_a"));
    const auto report = nlohmann::json::parse(p.json);
    const auto& runs = report["runs"];
    ASSERT_EQ(runs.size(), 6u);
    int best = 0, gems = 0, mostSwitches = 0;
    long frames = 0;
    const std::set<std::string> causes{"air", "fog", "obstacle"};
    for (const auto& r : runs) {
        EXPECT_TRUE(causes.count(r["cause"].get<std::string>())) << r.dump();
        EXPECT_GT(r["frames"].get<long>(), 0);
        best = std::max(best, r["score"].get<int>());
        gems += r["gems"].get<int>();
        mostSwitches = std::max(mostSwitches, r["themeSwitches"].get<int>());
        frames += r["frames"].get<long>();
    }
    EXPECT_GE(mostSwitches, 2) << "a run that crosses at least two theme switches";
    EXPECT_GT(p.loopCount, 0) << "the camera swung at theme switches";
    EXPECT_EQ(p.best, best) << "the best run is the saved best";
    EXPECT_EQ(p.gems, gems) << "every collected gem was saved with its run";
    EXPECT_EQ(report["totals"]["runs"].get<int>(), 6);
    EXPECT_EQ(report["totals"]["frames"].get<long>(), frames);
    EXPECT_LT(frames, p.frames) << "running frames are a part of all frames";
    sb::Log::SetQuiet(false);
}

TEST(Autoplay, TheSameSeedPlaysTheSameRuns) {
    sb::Log::SetQuiet(true);
    const Played a = Play(11, 3, FreshDir("autoplay_b"));
    const Played b = Play(11, 3, FreshDir("autoplay_c"));
    const Played c = Play(12, 3, FreshDir("autoplay_d"));
    EXPECT_EQ(a.json, b.json);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_NE(a.json, c.json) << "another seed, other runs";
    sb::Log::SetQuiet(false);
}

TEST(Autoplay, TheBinaryWritesTheReportOfItsRuns) {
    const std::string dir = FreshDir("autoplay_cli");
    const std::string report = dir + "/r.json";
    std::remove(report.c_str());
    const std::string cmd = std::string(SB_BINARY) + " --headless --autoplay --runs 3 --seed 1 --data-dir " + dir +
                            " --report " + report + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    const auto j = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << text.str();
    EXPECT_EQ(j["runs"].size(), 3u);
    EXPECT_EQ(j["totals"]["runs"].get<int>(), 3);
}

}  // namespace

// Once the pilot has played a few runs, the tween slots and routine frames in the pools serve
// every later run: neither pool grows again (a leak of either shows up as growth here).
TEST(Autoplay, TweenAndRoutinePoolsStopGrowingAfterWarmUp) {
    sb::Log::SetQuiet(true);
    sb::World world({}, 3);
    sb::content::Register(world);
    ASSERT_TRUE(world.LoadScene("Game"));
    sb::Autopilot::Settings settings;
    settings.mistakeChance = 0.06f;  // runs of a few dozen points: many runs in few frames
    sb::Autopilot pilot(world, 3, settings);
    const auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            pilot.BeforeFrame();
            world.Frame(sb::Session::kHeadlessFrame);
        }
    };
    play(20000);  // warm-up: many runs, the pools reach their size
    const std::size_t tweens = world.tweens().poolSize();
    const std::size_t routines = sb::WorldTestHook::RoutineSlots(world);
    ASSERT_GT(tweens, 0u);
    ASSERT_GT(routines, 0u);
    const long taps = pilot.taps();
    play(20000);
    EXPECT_GE(pilot.taps() - taps, 200) << "the pilot kept playing";
    EXPECT_EQ(world.tweens().poolSize(), tweens);
    EXPECT_EQ(sb::WorldTestHook::RoutineSlots(world), routines);
    sb::Log::SetQuiet(false);
}
