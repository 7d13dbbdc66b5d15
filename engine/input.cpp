// The input buffer that backends, the autopilot and scripts fill before each frame.
#include "platform/engine/input.h"

namespace sb {

void Input::BeginFrame() {
    for (int i = 0; i < kKeys; ++i) down_[i] = up_[i] = false;
    keyTaps_ = 0;
    pointerTaps_ = 0;
    events_.clear();
}

void Input::FeedKey(Key k, bool pressed) {
    const int i = Index(k);
    if (pressed) {
        if (!held_[i]) {
            down_[i] = true;
            if (k == Key::Space || k == Key::Enter || k == Key::GamepadA) ++keyTaps_;
        }
        held_[i] = true;
    } else {
        if (held_[i]) up_[i] = true;
        held_[i] = false;
    }
}

void Input::FeedPointer(const PointerEvent& e) {
    events_.push_back(e);
    if (IsTap(e)) ++pointerTaps_;
    pointer_ = e.position;
    if (e.button == 0) {
        if (e.phase == PointerPhase::Down) pointerHeld_ = true;
        if (e.phase == PointerPhase::Up) pointerHeld_ = false;
    }
}

void Input::FeedTap(Vector2 at, int pointerId) {
    PointerEvent e;
    e.position = at;
    e.pointerId = pointerId;
    e.phase = PointerPhase::Down;
    FeedPointer(e);
    e.phase = PointerPhase::Up;
    FeedPointer(e);
}

void Input::TakePointerEvents(const std::vector<uint8_t>& taken) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < events_.size(); ++r)
        if (r >= taken.size() || !taken[r])
            events_[w++] = events_[r];
        else if (IsTap(events_[r]))
            --pointerTaps_;
    events_.resize(w);
}

void Input::TakeKeys() {
    for (int i = 0; i < kKeys; ++i) down_[i] = up_[i] = false;
    keyTaps_ = 0;
}

}  // namespace sb
