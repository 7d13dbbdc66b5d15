// The real-time clock of a windowed frame loop: the time each frame reports, a pause while the
// window is minimised (the paused interval never reaches the game), a cap on a long stall, and
// the wait that keeps a frame-rate cap without bursts after a slow frame. Takes times in seconds
// from any monotonic source, so it is testable without a window.
#pragma once

namespace sb {

class FrameClock {
public:
    explicit FrameClock(double maxFrame = 0.1) : maxFrame_(maxFrame) {}
    void Start(double now);
    // The real time of the frame that begins at `now`: since the previous frame (or since the
    // clock was resumed), at most maxFrame; 0 while paused.
    double Tick(double now);
    void SetPaused(bool paused, double now);
    bool paused() const { return paused_; }
    // How long to wait after a frame that ended at `now` so frames start `1 / fps` apart; 0 for no
    // cap. A frame that ran late does not make the following ones hurry to catch up.
    double CapWait(double now, int fps);

private:
    double maxFrame_;
    double last_ = 0;
    double nextStart_ = 0;
    bool started_ = false;
    bool paused_ = false;
};

// Whether vsync holds the frames of a window to the display's refresh, judged from when frames
// start once the loop is in its steady state: start-up frames (shader compiles, first uploads)
// are left out, the median of a window of frame intervals decides, and the judgement is made
// again for every window. While vsync is trusted the loop still keeps a guard cap above the
// refresh rate, so a display that stops pacing cannot run it flat out before the next judgement;
// while it is not, the loop keeps its own cap and tries vsync again now and then.
class VsyncPacing {
public:
    static constexpr int kWarmup = 60;           // frames left out after the start
    static constexpr int kWindow = 60;           // intervals judged at once
    static constexpr double kRetrySeconds = 30;  // before trying vsync again when it did not pace

    // `available`: the swap interval was set; `refreshHz`: the display's rate.
    VsyncPacing(bool available, double refreshHz);
    // Call when each frame starts.
    void FrameStarted(double now);
    bool trusted() const { return trusted_; }
    // The cap the loop keeps now: `frameCap` when vsync is not trusted, else the guard above the
    // refresh rate (0: none).
    int Cap(int frameCap) const;

private:
    bool available_;
    double refresh_;
    bool trusted_;
    int skip_ = kWarmup;
    double last_ = -1;
    double distrustedAt_ = 0;
    int count_ = 0;
    double intervals_[kWindow] = {};
};

}  // namespace sb
