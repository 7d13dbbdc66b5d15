/*
 * Translates one device event at a time into pointer and key calls on InputFeed, and reports
 * whether the event was used. Mouse and finger positions are both scaled to drawable pixels, so
 * SetWindowSize has to follow the window for taps to land where they were made. The mapper
 * remembers state between events: which finger owns which slot, and which side the stick holds
 * down. That memory lets a finger keep one pointer id from touch to lift, and lets the stick act
 * like a pair of keys.
 */
#include "engine/input_map.h"

#include "engine/input_feed.h"

namespace sb {

void InputMapper::SetWindowSize(int windowW, int windowH, int pixelW, int pixelH) {
    // A window 800 wide with 1600 pixels gives a scale of 2, so a mouse at x 100 is reported at
    // 200. A zero size falls back to 1 to avoid the division.
    scaleX_ = windowW > 0 ? static_cast<float>(pixelW) / static_cast<float>(windowW) : 1.0f;
    scaleY_ = windowH > 0 ? static_cast<float>(pixelH) / static_cast<float>(windowH) : 1.0f;
    pixelW_ = static_cast<float>(pixelW);
    pixelH_ = static_cast<float>(pixelH);
}

// Leaves `out` untouched when it returns false, so callers must test the result before they read
// it.
bool InputMapper::KeyForScancode(int sc, Key& out) {
    switch (sc) {
        case scancode::kSpace:
            out = Key::Space;
            return true;
        case scancode::kReturn:
        case scancode::kKeypadEnter:
            out = Key::Enter;
            return true;
        case scancode::kEscape:
            out = Key::Escape;
            return true;
        case scancode::kBackspace:
            out = Key::Backspace;
            return true;
        case scancode::kAndroidBack:
            out = Key::AndroidBack;
            return true;
        case scancode::kLeft:
            out = Key::Left;
            return true;
        case scancode::kRight:
            out = Key::Right;
            return true;
        case scancode::kUp:
            out = Key::Up;
            return true;
        case scancode::kDown:
            out = Key::Down;
            return true;
        case scancode::kTab:
            out = Key::Tab;
            return true;
        case scancode::kF1:
            out = Key::F1;
            return true;
        default:
            return false;
    }
}

// Maps a device's finger id, which can be any 64-bit number, to a slot from 0 to 9. The search for
// an existing owner comes first, so a second press of the same finger gets its old slot back
// instead of a new one. A claim takes the lowest free slot; -1 means that the finger is unknown
// or, on a claim, that all slots are in use.
int InputMapper::FingerSlot(int64_t finger, bool claim) {
    for (int i = 0; i < kFingers; ++i)
        if (fingerUsed_[i] && fingers_[i] == finger) return i;
    if (!claim) return -1;
    for (int i = 0; i < kFingers; ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = finger;
            return i;
        }
    return -1;
}

void InputMapper::ReleaseFinger(int64_t finger) {
    const int i = FingerSlot(finger, false);
    if (i >= 0) fingerUsed_[i] = false;
}

bool InputMapper::Feed(const DeviceEvent& e, Input& input) {
    using K = DeviceEvent::Kind;
    InputFeed feed(input);
    switch (e.kind) {
        case K::MouseDown:
        case K::MouseUp:
        case K::MouseMove: {
            if (e.synthetic) return false;  // the touch itself is fed as a finger
            PointerEvent p;
            p.phase = e.kind == K::MouseDown ? PointerPhase::Down
                      : e.kind == K::MouseUp ? PointerPhase::Up
                                             : PointerPhase::Move;
            p.position = {e.x * scaleX_, e.y * scaleY_};
            p.button = e.button;
            p.pointerId = 0;
            feed.FeedPointer(p);
            return true;
        }
        case K::FingerDown:
        case K::FingerUp:
        case K::FingerMove: {
            if (e.synthetic) return false;  // a mouse click dressed as a touch: the mouse event counts
            const int slot = FingerSlot(e.finger, e.kind == K::FingerDown);
            if (slot < 0) return false;  // a move or lift of a finger we never saw go down
            PointerEvent p;
            p.phase = e.kind == K::FingerDown ? PointerPhase::Down
                      : e.kind == K::FingerUp ? PointerPhase::Up
                                              : PointerPhase::Move;
            p.position = {e.x * pixelW_, e.y * pixelH_};
            // Id 0 belongs to the mouse, so slot 0 becomes pointer 1 and slot 9 pointer 10. The
            // lift below still carries this id, because it is stored before the slot is freed for
            // the next finger.
            p.pointerId = 1 + slot;
            if (e.kind == K::FingerUp) ReleaseFinger(e.finger);
            feed.FeedPointer(p);
            return true;
        }
        case K::KeyDown:
        case K::KeyUp: {
            if (e.repeat) return false;
            Key k;
            if (!KeyForScancode(e.scancode, k)) return false;
            feed.FeedKey(k, e.kind == K::KeyDown);
            return true;
        }
        case K::PadDown:
        case K::PadUp: {
            Key k;
            if (e.pad == PadButton::A)
                k = Key::GamepadA;  // a tap on the play area
            else if (e.pad == PadButton::B || e.pad == PadButton::Back)
                k = Key::GamepadB;  // the back key
            else if (e.pad == PadButton::LeftShoulder || e.pad == PadButton::DpadLeft)
                k = Key::GamepadLeft;
            else if (e.pad == PadButton::RightShoulder || e.pad == PadButton::DpadRight)
                k = Key::GamepadRight;
            else
                return false;
            feed.FeedKey(k, e.kind == K::PadDown);
            return true;
        }
        case K::PadStickX: {
            // Past half way the stick presses its side; it lets go below a third, so a stick
            // resting near the threshold does not flicker.
            int side = stick_;
            // From rest, 0.4 changes nothing and 0.6 presses right; falling back to 0.4 keeps it
            // pressed, and 0.3 releases it.
            if (e.value >= 0.5f)
                side = 1;
            else if (e.value <= -0.5f)
                side = -1;
            else if (e.value > -1.0f / 3 && e.value < 1.0f / 3)
                side = 0;
            if (side == stick_) return false;
            // The old side is released before the new one is pressed. A jump from -0.8 to 0.7
            // skips the middle, and without this step the left key would stay held.
            if (stick_ != 0) feed.FeedKey(stick_ < 0 ? Key::GamepadLeft : Key::GamepadRight, false);
            if (side != 0) feed.FeedKey(side < 0 ? Key::GamepadLeft : Key::GamepadRight, true);
            stick_ = side;
            return true;
        }
    }
    return false;
}

}  // namespace sb
