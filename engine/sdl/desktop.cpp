// The desktop backend's window and frame loop: window events, devices, the frame cap.
#include "engine/sdl/desktop.h"

#include <algorithm>
#include <cstring>

#include "engine/frame_clock.h"
#include "engine/input_feed.h"
#include "engine/input_map.h"
#include "engine/render_registry.h"
#include "engine/sdl/audio_mixer.h"
#include "engine/sdl/gamepad_haptics.h"
#include "engine/sdl/gl_backend.h"
#include "engine/sdl/gl_host.h"
#include "engine/sdl/heap_release.h"
#include "engine/sdl/host_clock.h"
#include "engine/sdl/sdl_events.h"
#include "engine/web_address.h"
#include "engine/world_internals.h"

namespace sb {

struct DesktopHost::Impl {
    GlHost host;
    DesktopConfig config;
    GlBackend backend;
    std::vector<SDL_GameController*> pads;
    bool devicesStarted = false;  // the gamepads and the sound device, after the first frame
    bool frameShown = false;
    const Scene* scene = nullptr;  // the active scene at the last frame
    bool releaseDue = false;       // the heap's free pages go back next frame
    int compilerIdle = -1;         // frames since a program was last compiled from source; < 0: released
    int compilerReleases = 0;
    GamepadHaptics rumble;
    bool rumbleInstalled = false;

    void UpdateRumble() {
        bool any = false;
        for (SDL_GameController* p : pads) any = any || SDL_GameControllerHasRumble(p);
        if (any && !rumbleInstalled) {
            rumble.pads = &pads;
            rumble.previous = InstallHaptics(&rumble);
            rumbleInstalled = true;
        } else if (!any && rumbleInstalled) {
            if (&haptics() == &rumble) InstallHaptics(rumble.previous);  // unless replaced since
            rumbleInstalled = false;
        }
    }
    FrameClock clock;
    VsyncPacing pacing{false, 60};
    double stepMs = 0;

    void UpdateSize() { host.ReadSize(backend.width, backend.height); }

    void Shutdown() {
        host.Detach(backend, config.audio);
        if (host.context) {
            SDL_GL_MakeCurrent(host.window, host.context);
            backend.ReleaseGl();
        }
        for (SDL_GameController* p : pads) SDL_GameControllerClose(p);
        pads.clear();
        UpdateRumble();
        if (devicesStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        devicesStarted = false;
        host.Close();
    }
};

DesktopHost::DesktopHost() : impl_(std::make_unique<Impl>()) {}
DesktopHost::~DesktopHost() { Close(); }

void DesktopHost::Close() {
    if (impl_) impl_->Shutdown();
}

namespace {

constexpr int kCompilerIdleFrames = 60;

// The window shows at once in the colour of the first view's backdrop, as a phone shows its launch
// screen, while the renderers start and the first frame's shaders compile (on software GL that is
// some tens of milliseconds, during which the window would show whatever was under it). Nothing is
// shown when no view clears to a colour: the first frame comes as it is.
void ShowLaunchScreen(World& world, SDL_Window* window) {
    std::vector<Camera*> cameras;
    RenderRegistry::Of(world).CamerasInRenderOrder(cameras);
    if (cameras.empty() || cameras.front()->clearFlags != CameraClearFlags::SolidColor) return;
    const Color c = cameras.front()->backgroundColor;
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    Log::Info("Launch screen shown");
}

bool NonEmpty(const char* variable) {
    const char* v = SDL_getenv(variable);
    return v && *v;
}

}  // namespace

bool WindowCanBeShown() {
    if (NonEmpty("SDL_VIDEODRIVER")) return true;
    // Without either no window system answers; SDL would only find that out by probing each one
    // (Wayland's probe prints a complaint of its own) before it settled on offscreen.
    if (!NonEmpty("DISPLAY") && !NonEmpty("WAYLAND_DISPLAY")) return false;
    SetInputHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

bool DesktopHost::Open(World& world, const DesktopConfig& config, std::string& error) {
    Impl& d = *impl_;
    d.config = config;
    if (!d.host.StartVideo(world, error)) return false;
    GlWindowSpec spec;
    spec.title = config.title.c_str();
    spec.centered = true;
    spec.flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) spec.flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    spec.contextError = "cannot create an OpenGL 3.3 core context";
    int width = std::max(1, config.width), height = std::max(1, config.height);
    SDL_Rect usable{};
    // The offscreen driver's "screen" is nominal: nothing to fit there.
    if (config.fitToScreen && !config.fullscreen && std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0 &&
        SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 40) {
        const double k = std::min({1.0, static_cast<double>(usable.w) / width,
                                   static_cast<double>(usable.h - 40) / height});  // room for the title bar
        if (k < 1.0) {
            width = std::max(1, static_cast<int>(width * k));
            height = std::max(1, static_cast<int>(height * k));
            Log::Info("Window shrunk to " + std::to_string(width) + "x" + std::to_string(height) +
                      " to fit the screen");
        }
    }
    spec.width = width;
    spec.height = height;
    if (!d.host.OpenWindow(spec, error)) {
        d.Shutdown();
        return false;
    }
    const bool vsync = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    Log::Info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", video driver " +
              SDL_GetCurrentVideoDriver() + (vsync ? ", vsync" : ", no vsync"));
    ShowLaunchScreen(world, d.host.window);
    const std::string& data = world.app().persistentDataPath();
    gl::SetProgramCache(data.empty() ? std::string() : data + "/gl-programs");
    if (!d.host.StartRenderers(std::max(width, height), error)) {
        d.Shutdown();
        return false;
    }
    d.backend.window = d.host.window;
    d.backend.world = d.host.renderers.world.get();
    d.backend.ui = d.host.renderers.ui.get();
    d.backend.textures = d.host.renderers.textures.get();
    d.backend.screenshotFile = config.screenshotFile;
    d.backend.screenshotFrame = config.screenshotFrame;
    d.UpdateSize();
    d.host.Attach(d.backend);
    world.app().SetUrlOpener([&app = world.app()](std::string_view url) {
        OpenOnDesktop(url, app.persistentDataPath(), [](const std::string& address) {
            if (SDL_OpenURL(address.c_str()) != 0) Log::Warning("Cannot open " + address + ": " + SDL_GetError());
        });
    });
    SDL_DisplayMode mode;
    double refreshRate = 60;  // of the window's display; 60 when it does not say
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(d.host.window), &mode) == 0 && mode.refresh_rate > 0)
        refreshRate = mode.refresh_rate;
    d.pacing = VsyncPacing(vsync, refreshRate);
    d.clock.Start(Now());
    return true;
}

bool DesktopHost::vsyncActive() const { return impl_->pacing.trusted(); }
bool DesktopHost::screenshotSaved() const { return impl_->backend.screenshotSaved; }
double DesktopHost::lastStepMs() const { return impl_->stepMs; }

DesktopHost::TextRasterWork DesktopHost::textRasterWork() const {
    TextRasterWork w;
    if (impl_->host.renderers.fonts) w.fontsOpened = impl_->host.renderers.fonts->opened();
    if (impl_->host.renderers.atlas) {
        w.glyphsRendered = impl_->host.renderers.atlas->rendered();
        w.atlasRestarts = impl_->host.renderers.atlas->restarts();
    }
    return w;
}

int DesktopHost::uiProgramsLinked() const {
    return impl_->host.renderers.ui ? impl_->host.renderers.ui->programsLinked() : 0;
}

int DesktopHost::compilerReleases() const { return impl_->compilerReleases; }

void DesktopHost::Finish() { glFinish(); }

bool DesktopHost::RunFrame(const FrameFn& step) {
    Impl& d = *impl_;
    if (!d.host.window) return false;
    World& world = *d.host.world;
    if (d.frameShown && !d.devicesStarted) {
        // The sound device and the gamepads start once the first frame is shown, so that opening
        // the sound server's stream (a few ms with a server running) and looking for pads (the
        // device tree is walked) do not delay it. Sounds started meanwhile are heard from where
        // they stand; pads already plugged in arrive as added events.
        d.devicesStarted = true;
        // From here on large blocks are given back when freed (before, through the start, the
        // driver's many large blocks came quicker from the heap).
        KeepLargeBlocksReturnable();
        if (d.config.audio) {
            std::unique_ptr<AudioDevice> device = CreateMixerDevice();
            if (device) world.audio().SetDevice(std::move(device));
        }
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            Log::Info("No gamepad support: " + std::string(SDL_GetError()));
    }
    InputFeed(world.input()).BeginFrame();
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        if (!d.clock.paused()) d.clock.SetPaused(true, Now());
                        world.audio().SetApplicationFocus(false);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        if (d.clock.paused()) {
                            d.clock.SetPaused(false, Now());  // the clock stood still while minimised
                            world.audio().SetApplicationFocus(
                                (SDL_GetWindowFlags(d.host.window) & SDL_WINDOW_INPUT_FOCUS) != 0);
                        }
                        break;
                    // Sound holds while another window has the focus, as a phone holds it while
                    // the game is in the background.
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        world.audio().SetApplicationFocus(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (!d.clock.paused()) world.audio().SetApplicationFocus(true);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        d.UpdateSize();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) {
                    d.pads.push_back(p);
                    d.UpdateRumble();
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (std::size_t i = 0; i < d.pads.size(); ++i)
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(d.pads[i])) == e.cdevice.which) {
                        SDL_GameControllerClose(d.pads[i]);
                        d.pads.erase(d.pads.begin() + static_cast<std::ptrdiff_t>(i));
                        d.UpdateRumble();
                        break;
                    }
                break;
            default: {
                DeviceEvent de;
                if (ToDeviceEvent(e, de)) d.host.mapper.Feed(de, world.input());
                break;
            }
        }
    }
    if (!open) return false;
    if (d.clock.paused()) return true;
    // A long stall (a dragged window, a debugger) arrives as one capped frame.
    const double start = Now();
    const double dt = d.clock.Tick(start);
    const bool trusted = d.pacing.trusted();
    d.pacing.FrameStarted(start);
    if (trusted != d.pacing.trusted())
        Log::Info(d.pacing.trusted() ? "Trying vsync again"
                                     : "Vsync does not pace frames here: capping the frame rate at " +
                                           std::to_string(d.config.frameCap) + " per second");
    const double cpu0 = ThreadCpuSeconds();
    const bool more = step(dt);
    if (!d.frameShown) Log::Info("First frame shown");
    d.frameShown = true;
    // A frame after the scene switched, what the switch freed (the loading scene, a load's
    // temporaries) has been freed: the heap's free pages go back to the system. So they do once
    // the shading-language compiler has been released, a second after the last program compiled
    // from source (the first launch compiles the programs over its first frames and scenes; later
    // launches load them kept and never start the compiler).
    if (d.releaseDue) ReleaseFreedHeap();
    d.releaseDue = &world.activeScene() != d.scene;
    d.scene = &world.activeScene();
    if (gl::TakeCompiled()) {
        d.compilerIdle = 0;
    } else if (d.compilerIdle >= 0 && ++d.compilerIdle >= kCompilerIdleFrames) {
        gl::ReleaseCompiler();
        ++d.compilerReleases;
        d.compilerIdle = -1;
        d.releaseDue = true;
    }
    // Main-thread CPU time up to the swap: the driver's GPU threads and any wait are not in it.
    d.stepMs = (d.backend.presentCpu > cpu0 ? d.backend.presentCpu - cpu0 : ThreadCpuSeconds() - cpu0) * 1000.0;
    return more;
}

void DesktopHost::Run(const FrameFn& step) {
    Impl& d = *impl_;
    while (RunFrame(step)) {
        if (d.clock.paused()) {
            SDL_Delay(50);  // nothing to draw; wake for the restore event
            continue;
        }
        const double wait = d.clock.CapWait(Now(), d.pacing.Cap(d.config.frameCap));
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
}

}  // namespace sb
