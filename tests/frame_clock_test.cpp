// The windowed loop's clock: frame times, minimising, stalls and the frame-rate cap; whether
// vsync is trusted to pace the frames.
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

// Feeds `n` frames `interval` apart from `t`; returns the time after them.
double Frames(sb::VsyncPacing& p, double t, int n, double interval) {
    for (int i = 0; i < n; ++i, t += interval) p.FrameStarted(t);
    return t;
}

TEST(VsyncPacing, TrustedOnlyWhileFramesComeAtTheRefreshRateInTheSteadyState) {
    constexpr double kHz = 60, kPaced = 1 / 60.0;
    constexpr int kCap = 60, kGuard = 90;
    // Slow start-up frames, then frames paced by the display: trusted, with only the guard cap.
    sb::VsyncPacing paced(true, kHz);
    double t = Frames(paced, 0, 20, 0.1);
    t = Frames(paced, t, 600, kPaced);
    EXPECT_TRUE(paced.trusted());
    EXPECT_EQ(paced.Cap(kCap), kGuard);
    // Frames slower than the display (every other refresh) are paced too.
    Frames(paced, t, 300, 2 * kPaced);
    EXPECT_TRUE(paced.trusted());

    // Slow start-up frames must not hide a swap that does not wait: once in the steady state the
    // frames come every 2 ms, and the loop keeps its own cap.
    sb::VsyncPacing unpaced(true, kHz);
    t = Frames(unpaced, 0, 30, 0.1);
    t = Frames(unpaced, t, sb::VsyncPacing::kWarmup + sb::VsyncPacing::kWindow, 0.002);
    EXPECT_FALSE(unpaced.trusted());
    EXPECT_EQ(unpaced.Cap(kCap), kCap);
    // Capped at 60 frames a second, it stays capped ...
    t = Frames(unpaced, t, 60 * 20, kPaced);
    EXPECT_FALSE(unpaced.trusted());
    // ... until it tries vsync again after a while; paced frames then keep it trusted.
    t = Frames(unpaced, t, 60 * 11, kPaced);
    EXPECT_TRUE(unpaced.trusted());
    t = Frames(unpaced, t, 300, kPaced);
    EXPECT_TRUE(unpaced.trusted());
    // A display that stops pacing later (frames at the guard cap) is caught within a window.
    Frames(unpaced, t, sb::VsyncPacing::kWindow + 1, 1.0 / kGuard);
    EXPECT_FALSE(unpaced.trusted());

    // No vsync at all: always the own cap, whatever the frames do.
    sb::VsyncPacing none(false, kHz);
    Frames(none, 0, 300, kPaced);
    EXPECT_FALSE(none.trusted());
    EXPECT_EQ(none.Cap(kCap), kCap);
    EXPECT_EQ(none.Cap(0), 0) << "no cap asked for";
}

}  // namespace
