// Play allocates nothing once warm: the game scene's load makes the pooled objects a run needs,
// and a long window of autopiloted play (many runs, their screens and the runs' pooled objects
// coming and going) then makes no heap allocation, takes no block from the system for Bullet and
// makes no new pooled object.
// This file counts every allocation of the test binary (bench/alloc_counter.h replaces the global
// operator new), so it is the only test source that includes the counter.
#include <gtest/gtest.h>

#include "app/autopilot.h"
#include "app/session.h"
#include "bench/alloc_counter.h"
#include "content/content.h"
#include "engine/bullet_memory.h"
#include "engine/input_feed.h"
#include "run/GPoolManager.h"

namespace {

TEST(PlayAllocations, AWarmGameSceneAllocatesNothingOverThousandsOfPlayedFrames) {
    sb::Log::SetQuiet(true);
    sb::World world({}, 3);
    sb::content::Register(world);
    ASSERT_TRUE(world.LoadScene("Game"));
    GPoolManager* pool = GPoolManager::instance();
    ASSERT_NE(pool, nullptr);
    EXPECT_GT(pool->instanceCount(), 1000u) << "the load made the run's pooled objects";
    EXPECT_EQ(pool->madeInPlay(), 0u);

    sb::Autopilot::Settings settings;
    settings.mistakeChance = 0.06f;  // runs of a few dozen points: many runs, screens and returns
    sb::Autopilot pilot(world, 3, settings);
    const auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            pilot.BeforeFrame();
            world.Frame(sb::Session::kHeadlessFrame);
        }
    };
    // Warm-up: every screen and popup of the road shown once, the engine's lists at their size.
    play(20000);
    EXPECT_EQ(pool->madeInPlay(), 0u) << "the load foresaw every pooled object these runs needed";
    const std::size_t instances = pool->instanceCount();
    const long taps = pilot.taps();
    const long long before = sb::bench::Allocations();
    const uint64_t bulletBefore = sb::BulletSystemAllocations();
    play(20000);
    const long long allocations = sb::bench::Allocations() - before;
    EXPECT_EQ(sb::BulletSystemAllocations() - bulletBefore, 0u) << "blocks Bullet took from the system";
    EXPECT_GE(pilot.taps() - taps, 200) << "the pilot kept playing";
    EXPECT_EQ(allocations, 0) << "heap allocations in 20000 frames of warm play";
    EXPECT_EQ(pool->instanceCount(), instances);
    EXPECT_EQ(pool->madeInPlay(), 0u);
    sb::Log::SetQuiet(false);
}

}  // namespace
