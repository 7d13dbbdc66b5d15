// The desktop backend: an SDL2 window with an OpenGL 3.3 core context, the world and UI renderers,
// input from mouse, touch, keyboard and gamepads, our mixer's sound on SDL2 audio and screen capture.
//
// - Launch screen: as soon as the GL context exists the window is cleared to the first view's
//   backdrop colour and shown, before the renderers start and the first frame's shaders compile.
// - The sound device and the gamepads start once the first frame is shown, so opening the sound
//   server's stream and the device walk never delay it; sounds started before are heard from where
//   they stand.
// - Frame cap: vsync is trusted only while the median frame interval of the steady state shows it
//   pacing (judged again every window of frames, with a guard cap above the refresh rate meanwhile,
//   and tried again now and then when it did not pace); otherwise the loop keeps its own cap.
// - Losing the focus or being minimised holds every sound where it is; what the game reads does not
//   change.
// - No display: without SDL_VIDEODRIVER a window only SDL's offscreen or dummy driver could make is
//   refused (`WindowCanBeShown`); tests, benchmarks and tools that want offscreen frames set the
//   variable.
// - Files by job: desktop.cpp (what only the desktop has: display check, window fitting, launch
//   screen, program cache, events, devices, loop and cap), gl_host.cpp (the window, context,
//   renderers and teardown the web host shares), sdl_events.cpp (SDL events to device
//   events), gl_backend.cpp (draw and present), gl_capture.cpp (captures and the screenshot),
//   gl_renderers.cpp (the renderers both backends make and free together), world_renderer.cpp and
//   world_shaders.cpp, ui_renderer.cpp, fonts.cpp and glyph_atlas.cpp, audio_mixer.cpp.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/function.h"

namespace sb {

struct DesktopConfig {
    int width = 540, height = 960;  // window size in window coordinates
    bool fullscreen = false;
    // Shrink the window (keeping its shape) when the screen cannot hold it; sizes asked for on
    // the command line are kept as they are.
    bool fitToScreen = true;
    bool vsync = true;
    // Frames per second when vsync is unavailable (or off); 0 runs as fast as it can.
    int frameCap = 60;
    std::string screenshotFile;  // saved at the end of frame `screenshotFrame`
    long screenshotFrame = -1;
    bool audio = true;
    std::string title = "Switchback";
};

// Owns the window and the GL context for one world, and runs the world one frame at a time, so a
// browser's animation frame could drive it as well as the desktop's loop.
class DesktopHost {
public:
    using FrameFn = InplaceFunction<bool(double realDeltaTime), 32>;
    DesktopHost();
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Opens the window and installs the backend and the sound output in `world`.
    bool Open(World& world, const DesktopConfig& config, std::string& error);
    // One frame: events, then `step` (which runs the world's frame) unless the window is
    // minimised. False once the window was closed or `step` says the session is over.
    bool RunFrame(const FrameFn& step);
    // The desktop's loop: RunFrame until it returns false, keeping to the frame cap.
    void Run(const FrameFn& step);
    // Waits until the GPU finished the frame (benchmarks).
    void Finish();
    bool vsyncActive() const;
    // The screenshot of the configuration was written (false while its frame has not come yet).
    bool screenshotSaved() const;
    // CPU milliseconds of the last frame's world step (events, update and GL calls, before the
    // swap and without waiting for the GPU).
    double lastStepMs() const;
    // Work of the text rasterizer so far (benchmarks): face/size pairs opened, glyphs rendered
    // into the atlas, and the atlas's restarts. Each open or render allocates in the font library.
    struct TextRasterWork {
        long long fontsOpened = 0, glyphsRendered = 0, atlasRestarts = 0;
    };
    TextRasterWork textRasterWork() const;
    // Shader programs the UI renderer has linked: 1 for the first frame, then one more a frame.
    int uiProgramsLinked() const;
    // Times the shading-language compiler was let go: a second after the last program compiled
    // from source (a later compile makes it again).
    int compilerReleases() const;
    // Closes the window; the world keeps running headless afterwards.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether a window can be shown. With no display SDL falls back to its offscreen driver, which
// draws where nobody sees it: unless SDL_VIDEODRIVER names a driver (then it is taken as asked,
// and a failure is the window's to report), that counts as no display. On success SDL's video
// system stays started for the window that follows.
bool WindowCanBeShown();

}  // namespace sb
