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

}  // namespace sb
