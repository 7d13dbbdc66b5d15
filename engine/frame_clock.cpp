#include "engine/frame_clock.h"

#include <algorithm>
#include <cmath>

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

VsyncPacing::VsyncPacing(bool available, double refreshHz)
    : available_(available), refresh_(refreshHz > 0 ? refreshHz : 60), trusted_(available) {}

void VsyncPacing::FrameStarted(double now) {
    const double previous = last_;
    last_ = now;
    if (!available_ || previous < 0) return;
    if (!trusted_) {
        // The own cap hides whether vsync would pace: try it again after a while.
        if (now - distrustedAt_ < kRetrySeconds) return;
        trusted_ = true;
        count_ = 0;
        skip_ = 1;
        return;
    }
    if (skip_ > 0) {
        --skip_;
        return;
    }
    intervals_[count_++] = now - previous;
    if (count_ < kWindow) return;
    count_ = 0;
    std::nth_element(intervals_, intervals_ + kWindow / 2, intervals_ + kWindow);
    // Paced frames come one refresh apart (or a whole number of them); well under one is unpaced.
    if (intervals_[kWindow / 2] < 0.8 / refresh_) {
        trusted_ = false;
        distrustedAt_ = now;
    }
}

int VsyncPacing::Cap(int frameCap) const {
    if (!trusted_) return frameCap;
    return static_cast<int>(std::ceil(refresh_ * 1.5));
}

}  // namespace sb
