// The backend side of input: how backends, the input map, the autopilot, input scripts and the
// system overlay fill the game's Input before each frame. The game only reads Input; it never
// feeds it, so this header stays inside the engine and the drivers around it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/input.h"

namespace sb {

// A handle on one Input, cheap to make where it is needed: InputFeed(world.input()).FeedTap(at).
class InputFeed {
public:
    explicit InputFeed(Input& input) : in_(input) {}

    // Starts a new frame: clears the per-frame states (held keys stay held). The driver calls it
    // before it feeds the events of the coming frame.
    void BeginFrame();
    void FeedKey(Key k, bool pressed);
    void FeedPointer(const PointerEvent& e);
    // A press and release of the primary pointer at `at` (how the autopilot and scripts tap).
    void FeedTap(Vector2 at, int pointerId = 0);
    // A view over the game (a platform SDK's) took these events: the pointer events whose entry
    // in `taken` is set, or every key press, key tap and back key of this frame.
    void TakePointerEvents(const std::vector<uint8_t>& taken);
    void TakeKeys();

    // The key states a frame sees, one bit per Key: what a run record keeps and gives back.
    struct KeyState {
        uint32_t held = 0, down = 0, up = 0;
        int keyTaps = 0;
    };
    KeyState Keys() const;
    // Replaces this frame's key states (held keys included) with `keys`.
    void SetKeys(const KeyState& keys);
    // Replaces this frame's pointer events with `events`, fed in order over the pointer's position
    // and held state as they were before them (taps, position and held follow from the events).
    void SetPointerState(Vector2 position, bool held, const std::vector<PointerEvent>& events);

private:
    Input& in_;
};

}  // namespace sb
