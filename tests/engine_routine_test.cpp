// Routines across frames: the waits, nesting, stopping, and their life tied to the object's.
#include <gtest/gtest.h>

#include "engine/world_test_hook.h"
#include "platform/engine.h"

namespace {

using sb::Routine;
using sb::World;

// Drives coroutines on one component through World::Frame and reads their progress back from plain
// members. A body runs inside StartRoutine up to its first co_await and is resumed by later
// frames, so most expected numbers are the starting step plus one per frame. The fixture gives
// each test its own world and Runner, so no counts carry over.
struct Runner : sb::Component {
    int ticks = 0;
    bool flag = false;
    std::vector<int> trail;

    // Has no exit of its own, so it runs until something outside ends it.
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await sb::NextFrame{};
        }
    }
    Routine Child(int id) {
        trail.push_back(id);
        co_await sb::NextFrame{};
        trail.push_back(id + 1);
    }
    Routine Parent() {
        trail.push_back(0);
        co_await Child(10);
        trail.push_back(1);
        co_await Child(20);
        trail.push_back(2);
    }
    Routine Seconds(double s, bool real) {
        if (real)
            co_await sb::WaitRealSeconds{s};
        else
            co_await sb::WaitSeconds{s};
        flag = true;
    }
    Routine Until() {
        // The lambda reads the live member at each test, so another routine can raise ticks while
        // this one waits.
        co_await sb::WaitUntil{[this] { return ticks >= 3; }};
        flag = true;
    }
    Routine DeactivateSelf() {
        co_await sb::NextFrame{};
        gameObject().SetActive(false);  // stops this routine at its next wait
        ++ticks;
        co_await sb::NextFrame{};
        ++ticks;  // never reached
    }
};

struct RoutineTest : ::testing::Test {
    World world;
    // Must stay below world: members initialise in declaration order, and this initialiser creates
    // an object in it.
    Runner& r = world.CreateObject("R").AddComponent<Runner>();
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }
};

TEST_F(RoutineTest, RunsAtOnceUntilItsFirstWaitThenOncePerFrame) {
    r.StartRoutine(r.Tick());
    EXPECT_EQ(r.ticks, 1);
    Frames(3);
    EXPECT_EQ(r.ticks, 4);
}

TEST_F(RoutineTest, AwaitedRoutinesRunToTheirEndFirst) {
    sb::RoutineHandle h = r.StartRoutine(r.Parent());
    EXPECT_EQ(r.trail, (std::vector<int>{0, 10}));
    Frames(1);
    // A single frame ends Child(10) with 11, resumes Parent for 1 and enters Child(20) for 20;
    // returning from a child costs no extra frame.
    EXPECT_EQ(r.trail, (std::vector<int>{0, 10, 11, 1, 20}));
    EXPECT_TRUE(h.Running());
    Frames(1);
    EXPECT_EQ(r.trail, (std::vector<int>{0, 10, 11, 1, 20, 21, 2}));
    EXPECT_FALSE(h.Running());
}

TEST_F(RoutineTest, DeactivationStopsRoutinesAndDisablingAComponentDoesNot) {
    r.StartRoutine(r.Tick());
    r.SetEnabled(false);
    Frames(2);
    // One step at the start plus two frames with the component disabled.
    EXPECT_EQ(r.ticks, 3);
    r.SetEnabled(true);
    r.gameObject().SetActive(false);
    r.gameObject().SetActive(true);
    Frames(3);
    EXPECT_EQ(r.ticks, 3) << "stopped for good, not paused";
}

TEST_F(RoutineTest, StoppingFromInsideItselfTakesEffectAtTheNextWait) {
    r.StartRoutine(r.DeactivateSelf());
    Frames(3);
    EXPECT_EQ(r.ticks, 1);
    EXPECT_FALSE(r.gameObject().activeSelf());
}

TEST_F(RoutineTest, StopRoutineAndRestart) {
    sb::RoutineHandle h = r.StartRoutine(r.Tick());
    r.StopRoutine(h);
    EXPECT_FALSE(h.Running());
    Frames(2);
    EXPECT_EQ(r.ticks, 1);
    sb::RoutineHandle again = r.StartRoutine(r.Tick());
    EXPECT_TRUE(again.Running());
    EXPECT_FALSE(h.Running()) << "an old handle never names a reused slot";
}

TEST_F(RoutineTest, ScaledSecondsStandStillAtTimeScaleZeroRealSecondsDoNot) {
    struct Case {
        bool real;
        bool expectDone;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        r.flag = false;
        world.time().timeScale = 0;
        r.StartRoutine(r.Seconds(0.5, c.real));
        Frames(60);
        EXPECT_EQ(r.flag, c.expectDone) << (c.real ? "real" : "scaled");
        // Ends the scaled wait still pending from the first case; left alone, it could set flag
        // once timeScale is 1 again.
        r.StopAllRoutines();
    }
    world.time().timeScale = 1;
    r.flag = false;
    r.StartRoutine(r.Seconds(0.5, false));
    // 29 frames make about 0.483 s and 31 about 0.517 s, which keeps rounding at exactly 0.5 s out
    // of the result.
    Frames(29);
    EXPECT_FALSE(r.flag);
    Frames(2);
    EXPECT_TRUE(r.flag);
}

TEST_F(RoutineTest, AWaitCountsOnTheTimeOfTheRoutinesOwnWorldWhicheverWorldIsCurrent) {
    Frames(600);  // this world's clock at 10 s, the other's at 0
    World other;  // the current world from here on
    ASSERT_EQ(World::CurrentOrNull(), &other);
    // Measured on the wrong clock, the wait would be due at 1 s, which this world passed long ago,
    // and would end far too early.
    r.StartRoutine(r.Seconds(1, false));
    Frames(55);
    EXPECT_FALSE(r.flag) << "a second of this world's time has not passed";
    Frames(10);
    EXPECT_TRUE(r.flag);
}

TEST_F(RoutineTest, WaitUntilTestsOncePerFrame) {
    r.StartRoutine(r.Until());
    r.StartRoutine(r.Tick());
    EXPECT_FALSE(r.flag);
    Frames(2);  // tested before the ticker runs in each frame: sees 1, then 2
    EXPECT_FALSE(r.flag);
    // The ticker left 3 at the end of the second frame, so the third test passes.
    Frames(1);
    EXPECT_TRUE(r.flag);
}

TEST_F(RoutineTest, InactiveObjectsStartNoRoutine) {
    sb::Log::SetQuiet(true);
    r.gameObject().SetActive(false);
    // Calling Tick() only creates the coroutine; its body does not run when the start is refused,
    // so ticks stays 0.
    EXPECT_FALSE(r.StartRoutine(r.Tick()).Running());
    EXPECT_EQ(r.ticks, 0);
    sb::Log::SetQuiet(false);
}

TEST_F(RoutineTest, DestroyingTheObjectMidRoutineIsSafe) {
    r.StartRoutine(r.Parent());
    r.StartRoutine(r.Tick());
    world.Destroy(&r.gameObject());
    // Checked before the next frame, so Destroy itself has to end the routines.
    EXPECT_EQ(sb::WorldTestHook::RunningRoutines(world), 0u) << "both routines, the nested one too, are gone";
    Frames(3);  // the component's memory is freed now; nothing may touch it
    EXPECT_EQ(world.FindObjectOfType<Runner>(), nullptr);
}

}  // namespace
