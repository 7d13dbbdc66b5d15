// What the tests that open a GL window share. Those tests set openedGlWindow: the leak check at
// exit is then skipped for that test process (each test runs in a process of its own), because the
// GL driver keeps allocations past the end of the process from modules it has unloaded by then,
// and no suppression can name them.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/engine/render.h"
#include "platform/routine.h"
#if SB_HAVE_DESKTOP
#include "engine/sdl/desktop.h"
#endif

namespace sbtest {
extern bool openedGlWindow;

struct Rgb {
    int r, g, b;
};

// The pixel at (x, y) of a captured picture (RGB or RGBA).
inline Rgb At(const sb::Texture2D& t, int x, int y) {
    const uint8_t* p = &t.pixels()[(static_cast<std::size_t>(y) * t.width() + x) * t.bytesPerPixel()];
    return {p[0], p[1], p[2]};
}

inline bool Near(Rgb a, Rgb b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Captures `rect` of the screen at the end of the frame in which it becomes active, and with
// `everyFrame` at the end of every frame after too.
class ScreenGrabber final : public sb::Component {
public:
    sb::ScreenRect rect;
    bool everyFrame = false;
    sb::Texture2D shot;
    bool done = false;

protected:
    void OnFirstActive() override { StartRoutine(Grab()); }

private:
    sb::Routine Grab() {
        do {
            co_await sb::EndOfFrame{};
            done = sb::CaptureScreen(world(), rect, shot);
        } while (everyFrame);
    }
};

#if SB_HAVE_DESKTOP
// A test window of exactly this size (not fitted to the screen): frames as fast as they come, no
// sound device. Marks the process as one that opened GL.
inline sb::DesktopConfig TestWindow(int width, int height) {
    openedGlWindow = true;
    sb::DesktopConfig config;
    config.width = width;
    config.height = height;
    config.fitToScreen = false;
    config.vsync = false;
    config.frameCap = 0;
    config.audio = false;
    return config;
}
#endif
}  // namespace sbtest
