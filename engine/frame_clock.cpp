#include "engine/frame_clock.h"

namespace sb {

void FrameClock::Start(double now) {
    last_ = now;
    nextStart_ = now;
    started_ = true;
    paused_ = false;
}

double FrameClock::Tick(double now) {
    if (!started_) Start(now);
    if (paused_) return 0;
    double dt = now - last_;
    last_ = now;
    if (dt < 0) dt = 0;
    return dt > maxFrame_ ? maxFrame_ : dt;
}

void FrameClock::SetPaused(bool paused, double now) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!paused) {
        last_ = now;  // the clock stood still meanwhile
        nextStart_ = now;
    }
}

double FrameClock::CapWait(double now, int fps) {
    if (fps <= 0) return 0;
    const double period = 1.0 / fps;
    nextStart_ += period;
    if (nextStart_ < now) nextStart_ = now;  // late: start the next frame now, keep the pace from here
    return nextStart_ - now;
}

}  // namespace sb
