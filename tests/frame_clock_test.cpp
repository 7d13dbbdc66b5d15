// The windowed loop's clock: frame times, minimising, stalls and the frame-rate cap.
#include <gtest/gtest.h>

#include "engine/frame_clock.h"

namespace {

TEST(FrameClock, MinimisingStopsTimeAndStallsAreCapped) {
    sb::FrameClock clock(0.1);
    clock.Start(10.0);
    EXPECT_DOUBLE_EQ(clock.Tick(10.016), 0.016);
    EXPECT_NEAR(clock.Tick(10.032), 0.016, 1e-9);
    // Minimised for a minute: frames during it report nothing, and the first one after it only
    // the time since the window came back.
    clock.SetPaused(true, 10.04);
    EXPECT_TRUE(clock.paused());
    EXPECT_EQ(clock.Tick(30.0), 0.0);
    EXPECT_EQ(clock.Tick(70.0), 0.0);
    clock.SetPaused(false, 70.0);
    EXPECT_NEAR(clock.Tick(70.02), 0.02, 1e-9);
    // A stall (a dragged window) arrives as one capped frame, not as its whole length.
    EXPECT_DOUBLE_EQ(clock.Tick(72.0), 0.1);
    EXPECT_NEAR(clock.Tick(72.01), 0.01, 1e-9);
    // Pausing twice or resuming a running clock changes nothing.
    clock.SetPaused(false, 80.0);
    EXPECT_NEAR(clock.Tick(72.02), 0.01, 1e-9);
    // A clock going backwards reports no time rather than negative time.
    EXPECT_EQ(clock.Tick(72.0), 0.0);
}

TEST(FrameClock, CapKeepsThePaceWithoutCatchingUp) {
    sb::FrameClock clock;
    clock.Start(0.0);
    // Quick frames wait out the rest of each 1/50 s.
    EXPECT_NEAR(clock.CapWait(0.005, 50), 0.015, 1e-9);
    EXPECT_NEAR(clock.CapWait(0.030, 50), 0.010, 1e-9);
    // A slow frame (ends past its slot) starts the next at once ...
    EXPECT_EQ(clock.CapWait(0.100, 50), 0.0);
    // ... and the frames after it keep full slots instead of rushing to make up the lost time.
    EXPECT_NEAR(clock.CapWait(0.101, 50), 0.019, 1e-9);
    EXPECT_EQ(clock.CapWait(0.2, 0), 0.0) << "no cap";
    // Resuming after a pause starts the pace afresh.
    clock.SetPaused(true, 0.13);
    clock.SetPaused(false, 5.0);
    EXPECT_NEAR(clock.CapWait(5.001, 50), 0.019, 1e-9);
}

}  // namespace
