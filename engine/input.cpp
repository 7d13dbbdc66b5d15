// The input buffer that backends, the autopilot and scripts fill before each frame.
#include "engine/input_feed.h"

namespace sb {

// Clears the edges, tap counts and events but leaves held_, pointer_ and pointerHeld_ alone, since
// FeedKey compares against held_ to tell a new press from a repeat.
void InputFeed::BeginFrame() {
    for (int i = 0; i < Input::kKeys; ++i) in_.down_[i] = in_.up_[i] = false;
    in_.keyTaps_ = 0;
    in_.pointerTaps_ = 0;
    in_.events_.clear();
}

void InputFeed::FeedKey(Key k, bool pressed) {
    const int i = Input::Index(k);
    if (pressed) {
        // A press of a key that is already held sets no down edge and counts no tap.
        if (!in_.held_[i]) {
            in_.down_[i] = true;
            if (k == Key::Space || k == Key::Enter || k == Key::GamepadA) ++in_.keyTaps_;
        }
        in_.held_[i] = true;
    } else {
        if (in_.held_[i]) in_.up_[i] = true;
        in_.held_[i] = false;
    }
}

void InputFeed::FeedPointer(const PointerEvent& e) {
    in_.events_.push_back(e);
    if (Input::IsTap(e)) ++in_.pointerTaps_;
    in_.pointer_ = e.position;
    if (e.button == 0) {
        if (e.phase == PointerPhase::Down) in_.pointerHeld_ = true;
        if (e.phase == PointerPhase::Up) in_.pointerHeld_ = false;
    }
}

void InputFeed::FeedTap(Vector2 at, int pointerId) {
    PointerEvent e;
    e.position = at;
    e.pointerId = pointerId;
    e.phase = PointerPhase::Down;
    FeedPointer(e);
    e.phase = PointerPhase::Up;
    FeedPointer(e);
}

// Compacts the kept events in place, in order. Events past the end of `taken` count as not taken:
// three events with taken {0, 1} keep the first and third. The pointer's position and held state
// stay as fed.
void InputFeed::TakePointerEvents(const std::vector<uint8_t>& taken) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < in_.events_.size(); ++r)
        if (r >= taken.size() || !taken[r])
            in_.events_[w++] = in_.events_[r];
        else if (Input::IsTap(in_.events_[r]))
            --in_.pointerTaps_;
    in_.events_.resize(w);
}

// held_ stays, so a key still down cannot press anew, and its later release still sets an up edge.
void InputFeed::TakeKeys() {
    for (int i = 0; i < Input::kKeys; ++i) in_.down_[i] = in_.up_[i] = false;
    in_.keyTaps_ = 0;
}

InputFeed::KeyState InputFeed::Keys() const {
    KeyState k;
    for (int i = 0; i < Input::kKeys; ++i) {
        // The key's index is its bit, so index 3 is mask 8; kKeys must not exceed 32.
        const uint32_t bit = 1u << i;
        if (in_.held_[i]) k.held |= bit;
        if (in_.down_[i]) k.down |= bit;
        if (in_.up_[i]) k.up |= bit;
    }
    k.keyTaps = in_.keyTaps_;
    return k;
}

void InputFeed::SetKeys(const KeyState& keys) {
    for (int i = 0; i < Input::kKeys; ++i) {
        const uint32_t bit = 1u << i;
        in_.held_[i] = (keys.held & bit) != 0;
        in_.down_[i] = (keys.down & bit) != 0;
        in_.up_[i] = (keys.up & bit) != 0;
    }
    in_.keyTaps_ = keys.keyTaps;
}

void InputFeed::SetPointerState(Vector2 position, bool held, const std::vector<PointerEvent>& events) {
    in_.pointer_ = position;
    in_.pointerHeld_ = held;
    // Starts from zero because FeedPointer counts the taps again.
    in_.pointerTaps_ = 0;
    in_.events_.clear();
    for (const PointerEvent& e : events) FeedPointer(e);
}

}  // namespace sb
