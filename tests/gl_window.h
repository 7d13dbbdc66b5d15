// What the tests that open a GL window share. Those tests set openedGlWindow: the leak check at
// exit is then skipped for that test process (each test runs in a process of its own), because the
// GL driver keeps allocations past the end of the process from modules it has unloaded by then,
// and no suppression can name them.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine.h"
#include "platform/engine/render.h"
#include "platform/routine.h"
#include "tests/temp_dir.h"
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

// Real GL for this test process: SDL's offscreen driver (no display needed), the log quiet, and a
// fresh data folder /tmp/<folderPrefix>XXXXXX, which is returned.
inline std::string UseOffscreenGl(const char* folderPrefix) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sb::Log::SetQuiet(true);
    return sb::test::TempDir(folderPrefix);
}

// A world of a size on real GL: a fresh data folder, a main camera at the origin (black backdrop
// until the test sets one), and a test window of the same size once Open is called. The window
// closes and the log speaks again when the fixture goes, also after a failed assertion.
class GlWorld {
public:
    GlWorld(int width, int height, const char* folderPrefix)
        : world(Info(width, height, UseOffscreenGl(folderPrefix))),
          camera(MainCamera(world)),
          width_(width),
          height_(height) {}
    ~GlWorld() { Close(); }
    GlWorld(const GlWorld&) = delete;
    GlWorld& operator=(const GlWorld&) = delete;

    bool Open(std::string& error) { return host.Open(world, TestWindow(width_, height_), error); }
    // One frame of the window, the world stepped by the window's frame time.
    void Frame() {
        host.RunFrame([this](double dt) {
            world.Frame(dt);
            return true;
        });
    }
    // Frames until `done` is set, at most `most` of them.
    void FramesUntil(const bool& done, int most) {
        for (int i = 0; i < most && !done; ++i) Frame();
    }
    void Close() {
        host.Close();
        sb::Log::SetQuiet(false);
    }

    sb::World world;
    sb::Camera& camera;
    sb::DesktopHost host;

private:
    int width_, height_;

    static sb::ApplicationInfo Info(int width, int height, const std::string& dataPath) {
        sb::ApplicationInfo info;
        info.dataPath = dataPath;
        info.screenWidth = width;
        info.screenHeight = height;
        return info;
    }
    static sb::Camera& MainCamera(sb::World& world) {
        sb::GameObject& go = world.CreateObject("Camera");
        go.SetTag("MainCamera");
        return go.AddComponent<sb::Camera>();
    }
};
#endif
}  // namespace sbtest
