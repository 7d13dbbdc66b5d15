// Input as the game sees it: keys pressed and released this frame, the phone's back key, taps,
// and the pointer events that the UI system dispatches. Backends, the autopilot and input scripts
// feed it before each frame through the engine's InputFeed; the UI system hands the taps to the
// objects they land on.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace sb {

class InputFeed;

enum class Key : uint8_t {
    Space,
    Enter,
    Escape,
    Backspace,
    AndroidBack,
    GamepadA,
    GamepadB,
    Left,
    Right,
    Up,
    Down,
    Tab,
    F1,
    // The gamepad's left and right: a shoulder button, the d-pad, or the left stick pushed past
    // half way (it lets go again below a third).
    GamepadLeft,
    GamepadRight,
    Count
};

enum class PointerPhase : uint8_t { Down, Move, Up };

// One pointer event in screen pixels, origin at the top left.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    Vector2 position;
    int button = 0;     // 0 primary, 1 secondary, 2 middle
    int pointerId = 0;  // the mouse is 0; each finger has its own id
};

class Input {
public:
    bool GetKey(Key k) const { return held_[Index(k)]; }
    bool GetKeyDown(Key k) const { return down_[Index(k)]; }
    bool GetKeyUp(Key k) const { return up_[Index(k)]; }
    // The phone's back key: Escape, Backspace, the Android back key or gamepad B released this frame.
    bool backKeyUp() const {
        return GetKeyUp(Key::Escape) || GetKeyUp(Key::Backspace) || GetKeyUp(Key::AndroidBack) ||
               GetKeyUp(Key::GamepadB);
    }
    // A tap is a press of the primary pointer or of a tap key (Space, Enter, gamepad A); this is
    // the one place that says so. Taps of this frame, both kinds.
    int taps() const { return pointerTaps_ + keyTaps_; }
    // Taps made with a key this frame (the UI system sends them as submits).
    int keyTaps() const { return keyTaps_; }
    // True when this event is a tap: a press of the primary pointer.
    static bool IsTap(const PointerEvent& e) { return e.phase == PointerPhase::Down && e.button == 0; }
    // Pointer events of this frame, in order.
    const std::vector<PointerEvent>& pointerEvents() const { return events_; }
    Vector2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }

private:
    friend class InputFeed;  // engine/input_feed.h: the backends' side
    static constexpr int kKeys = static_cast<int>(Key::Count);
    static int Index(Key k) { return static_cast<int>(k); }
    bool held_[kKeys] = {};
    bool down_[kKeys] = {};
    bool up_[kKeys] = {};
    int keyTaps_ = 0;
    int pointerTaps_ = 0;
    std::vector<PointerEvent> events_;
    Vector2 pointer_;
    bool pointerHeld_ = false;
};

}  // namespace sb
