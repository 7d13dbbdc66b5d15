/*
 * Translates one SDL event into one device event and reports whether it was input that the mapper
 * takes. Each kind fills only the fields that it needs and leaves the others at their defaults.
 * Key scancodes pass through as plain numbers, which the compile-time check on the named keys
 * supports.
 */
#include "engine/sdl/sdl_events.h"

namespace sb {

// ToDeviceEvent casts SDL's scancodes without a lookup table, so a differing value must stop the
// build instead of turning one key into another.
static_assert(scancode::kSpace == SDL_SCANCODE_SPACE && scancode::kReturn == SDL_SCANCODE_RETURN &&
                  scancode::kEscape == SDL_SCANCODE_ESCAPE && scancode::kBackspace == SDL_SCANCODE_BACKSPACE &&
                  scancode::kAndroidBack == SDL_SCANCODE_AC_BACK && scancode::kKeypadEnter == SDL_SCANCODE_KP_ENTER &&
                  scancode::kLeft == SDL_SCANCODE_LEFT && scancode::kRight == SDL_SCANCODE_RIGHT &&
                  scancode::kUp == SDL_SCANCODE_UP && scancode::kDown == SDL_SCANCODE_DOWN &&
                  scancode::kTab == SDL_SCANCODE_TAB && scancode::kF1 == SDL_SCANCODE_F1,
              "the input mapper's scancodes are the desktop's");

bool ToDeviceEvent(const SDL_Event& e, DeviceEvent& out) {
    using K = DeviceEvent::Kind;
    // Clears what a reused `out` kept from an earlier event, such as a key's repeat flag. This
    // happens even when the result is false.
    out = DeviceEvent{};
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
            // SDL can make mouse events from touches; the flag tells these from a real mouse.
            out.synthetic = e.button.which == SDL_TOUCH_MOUSEID;
            // Left is 0 and right is 1; the middle button and any extra ones all become 2.
            out.button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            out.x = static_cast<float>(e.button.x);
            out.y = static_cast<float>(e.button.y);
            return true;
        case SDL_MOUSEMOTION:
            out.kind = K::MouseMove;
            out.synthetic = e.motion.which == SDL_TOUCH_MOUSEID;
            out.x = static_cast<float>(e.motion.x);
            out.y = static_cast<float>(e.motion.y);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            out.kind = e.type == SDL_FINGERDOWN ? K::FingerDown : e.type == SDL_FINGERUP ? K::FingerUp : K::FingerMove;
            // The opposite case: a touch that SDL made from the mouse.
            out.synthetic = e.tfinger.touchId == SDL_MOUSE_TOUCHID;
            out.finger = static_cast<int64_t>(e.tfinger.fingerId);
            // SDL gives finger positions as fractions of the window, unlike the mouse's window
            // coordinates: the centre of an 800-wide window is 0.5 here but 400 for the mouse.
            out.x = e.tfinger.x;
            out.y = e.tfinger.y;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
            out.scancode = static_cast<int>(e.key.keysym.scancode);
            // SDL sends further key-down events while a key is held; this separates them from the
            // first press.
            out.repeat = e.key.repeat != 0;
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            out.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? K::PadDown : K::PadUp;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A:
                    out.pad = PadButton::A;
                    break;
                case SDL_CONTROLLER_BUTTON_B:
                    out.pad = PadButton::B;
                    break;
                case SDL_CONTROLLER_BUTTON_X:
                    out.pad = PadButton::X;
                    break;
                case SDL_CONTROLLER_BUTTON_Y:
                    out.pad = PadButton::Y;
                    break;
                case SDL_CONTROLLER_BUTTON_BACK:
                    out.pad = PadButton::Back;
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    out.pad = PadButton::Start;
                    break;
                case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
                    out.pad = PadButton::LeftShoulder;
                    break;
                case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
                    out.pad = PadButton::RightShoulder;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    out.pad = PadButton::DpadLeft;
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    out.pad = PadButton::DpadRight;
                    break;
                default:
                    // Buttons without a case of their own are still reported, all under this one
                    // value.
                    out.pad = PadButton::Other;
                    break;
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            // Only the left stick's horizontal axis is passed on; the other axes and the triggers
            // return false.
            if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return false;
            out.kind = K::PadStickX;
            // SDL's axis runs from -32768 to 32767, so fully right gives exactly 1 and fully left
            // gives about -1.00003, slightly past -1. No dead zone is applied here.
            out.value = static_cast<float>(e.caxis.value) / 32767.0f;
            return true;
        default:
            return false;
    }
}

}  // namespace sb
