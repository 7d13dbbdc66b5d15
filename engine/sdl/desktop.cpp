// The desktop backend's window, frame loop and event handling.
#include "engine/sdl/desktop.h"

#include <epoxy/gl.h>
// epoxy first: SDL's headers must not bring in a GL header of their own.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "engine/frame_clock.h"
#include "engine/input_map.h"
#include "engine/sdl/audio_mixer.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/glyph_atlas.h"
#include "engine/sdl/overlay_draw.h"
#include "engine/sdl/ui_renderer.h"
#include "engine/sdl/world_renderer.h"
#include "engine/world_internals.h"
#include "platform/haptics.h"

namespace sb {

static_assert(scancode::kSpace == SDL_SCANCODE_SPACE && scancode::kReturn == SDL_SCANCODE_RETURN &&
                  scancode::kEscape == SDL_SCANCODE_ESCAPE && scancode::kBackspace == SDL_SCANCODE_BACKSPACE &&
                  scancode::kAndroidBack == SDL_SCANCODE_AC_BACK && scancode::kKeypadEnter == SDL_SCANCODE_KP_ENTER &&
                  scancode::kLeft == SDL_SCANCODE_LEFT && scancode::kRight == SDL_SCANCODE_RIGHT &&
                  scancode::kUp == SDL_SCANCODE_UP && scancode::kDown == SDL_SCANCODE_DOWN &&
                  scancode::kTab == SDL_SCANCODE_TAB && scancode::kF1 == SDL_SCANCODE_F1,
              "the input mapper's scancodes are the desktop's");

namespace {

double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool ToDeviceEvent(const SDL_Event& e, DeviceEvent& out) {
    using K = DeviceEvent::Kind;
    out = DeviceEvent{};
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
            out.synthetic = e.button.which == SDL_TOUCH_MOUSEID;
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
            out.synthetic = e.tfinger.touchId == SDL_MOUSE_TOUCHID;
            out.finger = static_cast<int64_t>(e.tfinger.fingerId);
            out.x = e.tfinger.x;
            out.y = e.tfinger.y;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
            out.scancode = static_cast<int>(e.key.keysym.scancode);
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
                    out.pad = PadButton::Other;
                    break;
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return false;
            out.kind = K::PadStickX;
            out.value = static_cast<float>(e.caxis.value) / 32767.0f;
            return true;
        default:
            return false;
    }
}

// Draws and presents for the world; reads the frame back for captures.
class GlBackend final : public Backend {
public:
    SDL_Window* window = nullptr;
    WorldRenderer* world = nullptr;
    UiRenderer* ui = nullptr;
    TextureCache* textures = nullptr;
    std::string screenshotFile;
    long screenshotFrame = -1;
    bool screenshotSaved = false;
    int width = 0, height = 0;
    double presentAt = 0;   // when the last frame reached Present
    double presentCpu = 0;  // this thread's CPU clock then

    void Render(World& w, float alpha) override { world->Render(w, alpha, width, height); }

    void DrawGui(World& w, const Gui& gui) override {
        ui->Begin(width, height);
        if (const UiDrawList* list = InternalsOf(w).uiDrawList) ui->Draw(*list);
        ui->DrawLabels(gui);
        ui->End();
    }

    bool ReadScreen(World&, const ScreenRect& r, Texture2D& out) override {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // GL rows start at the bottom.
        glReadPixels(r.x, height - r.y - r.height, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, out.pixels().data());
        const std::size_t row = static_cast<std::size_t>(r.width) * 3;
        std::vector<uint8_t>& px = out.pixels();
        std::vector<uint8_t> tmp(row);
        for (int y = 0; y < r.height / 2; ++y) {
            uint8_t* a = &px[static_cast<std::size_t>(y) * row];
            uint8_t* b = &px[static_cast<std::size_t>(r.height - 1 - y) * row];
            std::memcpy(tmp.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, tmp.data(), row);
        }
        return glGetError() == GL_NO_ERROR;
    }

    void Present(World& w) override {
        DrawSystemOverlay(w, *ui, width, height);  // after the game's own captures, before the screenshot
        presentAt = Now();
        presentCpu = ThreadCpuSeconds();
        if (!screenshotFile.empty() && static_cast<long>(w.time().frameCount) == screenshotFrame) {
            Texture2D shot;
            screenshotSaved = CaptureScreen(w, {0, 0, width, height}, shot) && shot.SavePNG(screenshotFile);
            if (screenshotSaved)
                Log::Info("Screenshot of frame " + std::to_string(screenshotFrame) + " saved to " + screenshotFile);
            else
                Log::Error("Cannot save the screenshot to " + screenshotFile);
        }
        textures->EndFrame();
        SDL_GL_SwapWindow(window);
    }
};

// Haptic patterns as gamepad rumble, while a gamepad that rumbles is connected. Whatever client
// was installed before keeps getting every call too.
class GamepadHaptics final : public Haptics {
public:
    std::vector<SDL_GameController*>* pads = nullptr;
    Haptics* previous = nullptr;

    void Play(HapticType type) override {
        if (previous) previous->Play(type);
        const bool light = type == HapticType::LightImpact;
        for (SDL_GameController* p : *pads)
            SDL_GameControllerRumble(p, light ? 0x2800 : 0x5000, light ? 0x5000 : 0x9000, light ? 25 : 45);
    }
    bool supported() const override {
        for (SDL_GameController* p : *pads)
            if (SDL_GameControllerHasRumble(p)) return true;
        return previous && previous->supported();
    }
};

}  // namespace

struct DesktopHost::Impl {
    World* world = nullptr;
    DesktopConfig config;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdlStarted = false;
    std::unique_ptr<FontLibrary> fonts;
    std::unique_ptr<GlyphAtlas> atlas;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<WorldRenderer> worldRenderer;
    std::unique_ptr<UiRenderer> ui;
    GlBackend backend;
    InputMapper mapper;
    std::vector<SDL_GameController*> pads;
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

    void UpdateSize() {
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &pw, &ph);
        if (pw <= 0 || ph <= 0) return;
        backend.width = pw;
        backend.height = ph;
        mapper.SetWindowSize(ww, wh, pw, ph);
        world->app().info().screenWidth = pw;
        world->app().info().screenHeight = ph;
    }

    void Shutdown() {
        if (world) {
            if (InternalsOf(*world).backend == &backend) InternalsOf(*world).backend = nullptr;
            if (config.audio) world->audio().SetDevice(nullptr);
        }
        if (context) SDL_GL_MakeCurrent(window, context);
        ui.reset();
        worldRenderer.reset();
        textures.reset();
        atlas.reset();
        fonts.reset();
        for (SDL_GameController* p : pads) SDL_GameControllerClose(p);
        pads.clear();
        UpdateRumble();
        if (context) SDL_GL_DeleteContext(context);
        context = nullptr;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        sdlStarted = false;
        world = nullptr;
    }
};

DesktopHost::DesktopHost() : impl_(std::make_unique<Impl>()) {}
DesktopHost::~DesktopHost() { Close(); }

void DesktopHost::Close() {
    if (impl_) impl_->Shutdown();
}

bool DesktopHost::Open(World& world, const DesktopConfig& config, std::string& error) {
    Impl& d = *impl_;
    d.world = &world;
    d.config = config;
    // One tap is one event: touches do not come back as mouse clicks, clicks not as touches.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    d.sdlStarted = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Info("No gamepad support: " + std::string(SDL_GetError()));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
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
    d.window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!d.window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        d.Shutdown();
        return false;
    }
    d.context = SDL_GL_CreateContext(d.window);
    if (!d.context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        d.Shutdown();
        return false;
    }
    SDL_GL_MakeCurrent(d.window, d.context);
    const bool vsync = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    Log::Info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", video driver " +
              SDL_GetCurrentVideoDriver() + (vsync ? ", vsync" : ", no vsync"));
    // A core profile draws nothing without a vertex array bound.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);

    d.fonts = std::make_unique<FontLibrary>();
    d.fonts->Open();
    d.atlas = std::make_unique<GlyphAtlas>();
    d.textures = std::make_unique<TextureCache>();
    d.worldRenderer = std::make_unique<WorldRenderer>();
    d.ui = std::make_unique<UiRenderer>();
    if (!d.atlas->Init() || !d.worldRenderer->Init(*d.fonts, *d.atlas, *d.textures) ||
        !d.ui->Init(*d.fonts, *d.atlas, *d.textures)) {
        error = "the renderer does not start (see the log)";
        d.Shutdown();
        return false;
    }
    d.backend.window = d.window;
    d.backend.world = d.worldRenderer.get();
    d.backend.ui = d.ui.get();
    d.backend.textures = d.textures.get();
    d.backend.screenshotFile = config.screenshotFile;
    d.backend.screenshotFrame = config.screenshotFrame;
    d.UpdateSize();
    InternalsOf(world).backend = &d.backend;
    world.app().SetUrlOpener([](std::string_view url) {
        const std::string u(url);
        if (SDL_OpenURL(u.c_str()) != 0) Log::Warning("Cannot open " + u + ": " + SDL_GetError());
    });
    if (config.audio) {
        std::unique_ptr<AudioDevice> device = CreateMixerDevice();
        if (device) world.audio().SetDevice(std::move(device));
    }
    SDL_DisplayMode mode;
    double refreshRate = 60;  // of the window's display; 60 when it does not say
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(d.window), &mode) == 0 && mode.refresh_rate > 0)
        refreshRate = mode.refresh_rate;
    d.pacing = VsyncPacing(vsync, refreshRate);
    d.clock.Start(Now());
    return true;
}

bool DesktopHost::vsyncActive() const { return impl_->pacing.trusted(); }
bool DesktopHost::screenshotSaved() const { return impl_->backend.screenshotSaved; }
double DesktopHost::lastStepMs() const { return impl_->stepMs; }

void DesktopHost::Finish() { glFinish(); }

bool DesktopHost::RunFrame(const FrameFn& step) {
    Impl& d = *impl_;
    if (!d.window) return false;
    World& world = *d.world;
    world.input().BeginFrame();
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
                            world.audio().SetApplicationFocus((SDL_GetWindowFlags(d.window) & SDL_WINDOW_INPUT_FOCUS) !=
                                                              0);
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
                if (ToDeviceEvent(e, de)) d.mapper.Feed(de, world.input());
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
