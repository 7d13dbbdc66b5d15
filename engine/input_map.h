// Turns the desktop's device events into the engine's input: one pointer event per tap whatever
// device made it, keys that tap the play area, and the keys that act as the phone's back key.
// Works on plain event records (engine/sdl/desktop.cpp fills them from SDL's events), so it is testable
// without a window.
#pragma once

#include <cstdint>

#include "platform/engine/input.h"

namespace sb {

// Keyboard scancodes as the desktop reports them (USB HID usage ids; the Android back key is
// the platform's own code).
namespace scancode {
constexpr int kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44, kF1 = 58;
constexpr int kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kKeypadEnter = 88, kAndroidBack = 270;
}  // namespace scancode

enum class PadButton : uint8_t { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DpadLeft, DpadRight, Other };

struct DeviceEvent {
    enum class Kind : uint8_t {
        MouseDown,
        MouseUp,
        MouseMove,
        FingerDown,
        FingerUp,
        FingerMove,
        KeyDown,
        KeyUp,
        PadDown,
        PadUp,
        PadStickX  // the left stick's horizontal axis moved to `value`
    };
    Kind kind = Kind::MouseDown;
    // A mouse event made up from a touch, or a touch made up from a mouse: the real one arrives too.
    bool synthetic = false;
    int button = 0;      // mouse: 0 left, 1 right, 2 middle
    float x = 0, y = 0;  // mouse: window coordinates; finger: 0..1 of the window
    int64_t finger = 0;  // finger id
    int scancode = 0;
    bool repeat = false;  // a held key repeating
    PadButton pad = PadButton::Other;
    float value = 0;  // PadStickX: -1 full left .. 1 full right
};

class InputMapper {
public:
    // The window's size in its own coordinates and in drawable pixels (they differ on high-DPI
    // screens); pointer positions reach the game in drawable pixels.
    void SetWindowSize(int windowW, int windowH, int pixelW, int pixelH);
    // Feeds one event into `input`. Returns whether it was used.
    bool Feed(const DeviceEvent& e, Input& input);
    static bool KeyForScancode(int scancode, Key& out);

private:
    int FingerSlot(int64_t finger, bool claim);
    void ReleaseFinger(int64_t finger);

    float scaleX_ = 1, scaleY_ = 1;
    float pixelW_ = 540, pixelH_ = 960;
    static constexpr int kFingers = 10;
    int64_t fingers_[kFingers] = {};
    bool fingerUsed_[kFingers] = {};
    int stick_ = 0;  // -1, 0 or 1: the side the stick holds pressed
};

}  // namespace sb
