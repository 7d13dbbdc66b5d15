// The browser backend's canvas, frame and event handling.
#include "engine/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/frame_clock.h"
#include "engine/input_feed.h"
#include "engine/saved_data.h"
#include "engine/sdl/audio_mixer.h"
#include "engine/sdl/gl_host.h"
#include "engine/sdl/overlay_draw.h"
#include "engine/sdl/sdl_events.h"
#include "engine/world_internals.h"
#include "platform/haptics.h"

namespace sb {

namespace {

// Milliseconds since the page started loading.
double PageMs() { return emscripten_get_now(); }

// A scene name as the inside of a JSON string.
std::string JsonEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out;
}

// Draws and presents for the world; reads the frame back for captures.
class WebGlBackend final : public Backend {
public:
    WorldRenderer* world = nullptr;
    UiRenderer* ui = nullptr;
    TextureCache* textures = nullptr;
    int width = 0, height = 0;
    long presented = 0;
    double firstFrameMs = -1;
    std::string scene;         // the active scene of the last frame drawn
    double sceneShownMs = -1;  // when it was first drawn

    void Render(World& w, float alpha) override { world->Render(w, alpha, width, height); }

    void DrawGui(World& w, const Gui& gui) override {
        ui->Begin(width, height);
        if (const UiDrawList* list = InternalsOf(w).services().uiDrawList()) ui->Draw(*list);
        ui->DrawLabels(gui);
        ui->End();
    }

    bool ReadScreen(World&, const ScreenRect& r, Texture2D& out) override {
        // WebGL reads RGBA only; the capture wants RGB rows from the top.
        std::vector<uint8_t> rgba(static_cast<std::size_t>(r.width) * r.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(r.x, height - r.y - r.height, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t>& px = out.pixels();
        for (int y = 0; y < r.height; ++y) {
            const uint8_t* src = &rgba[static_cast<std::size_t>(r.height - 1 - y) * r.width * 4];
            uint8_t* dst = &px[static_cast<std::size_t>(y) * r.width * 3];
            for (int x = 0; x < r.width; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
        }
        return glGetError() == GL_NO_ERROR;
    }

    void Present(World& w) override {
        DrawSystemOverlay(w, *ui, width, height);  // after the game's own captures
        // The page shows the canvas when the animation frame returns: nothing to swap.
        textures->EndFrame();
        ui->FrameShown();
        const std::string& active = w.activeScene().name();
        if (active != scene) {
            scene = active;
            sceneShownMs = PageMs();
        }
        if (presented++ == 0) {
            firstFrameMs = PageMs();
            EM_ASM(
                {
                    if (Module.sbFirstFrame) Module.sbFirstFrame($0);
                },
                firstFrameMs);
        }
    }
};

// Haptic patterns as the browser's vibration, where the browser has it (phones' browsers mostly
// do; the game's "Vibrate" setting has been applied before Play is called).
class WebHaptics final : public Haptics {
public:
    Haptics* previous = nullptr;

    void Play(HapticType type) override {
        EM_ASM(
            {
                if (Module.sbVibrate) Module.sbVibrate($0);
            },
            type == HapticType::LightImpact ? 12 : 25);
    }
    bool supported() const override {
        return EM_ASM_INT({ return typeof navigator.vibrate == 'function' ? 1 : 0; }) != 0;
    }
};

}  // namespace

struct WebHost::Impl {
    GlHost host;
    bool audio = true;
    WebGlBackend backend;
    FrameClock clock;
    WebHaptics vibration;
    bool hidden = false;
    int insetsVersion = -1;  // of the page's safe-area insets last read
    bool awake = false;      // what the page was last told about the screen wake lock
    bool backPending = false;
    bool savePending = false;
    long pointerPresses = 0;
    long backPresses = 0;
    static constexpr std::size_t kSteps = 120;
    std::array<double, kSteps> stepMs{};
    std::size_t steps = 0;

    void UpdateSize() {
        if (host.ReadSize(backend.width, backend.height)) ReadInsets();
    }

    // The page's safe-area insets over the canvas (CSS pixels, as the browser reports them from
    // its notch and home indicator) in drawing-buffer pixels.
    void ReadInsets() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(host.window, &ww, &wh);
        if (ww <= 0 || wh <= 0) return;
        insetsVersion = EM_ASM_INT({ return Module.sbInsetsVersion | 0; });
        const double sx = static_cast<double>(backend.width) / ww, sy = static_cast<double>(backend.height) / wh;
        auto edge = [](int i, double scale) {
            const double css = EM_ASM_DOUBLE({ return Module.sbSafeInsets ? Module.sbSafeInsets[$0] : 0; }, i);
            return static_cast<int>(std::ceil(css * scale - 0.01));
        };
        ApplicationInfo::Insets& in = host.world->app().info().safeInsets;
        in.top = edge(0, sy);
        in.right = edge(1, sx);
        in.bottom = edge(2, sy);
        in.left = edge(3, sx);
    }

    // Holds the screen wake lock while the game asks for it and the page is in front.
    void UpdateWakeLock() {
        const bool want = host.world->app().keepAwake() && !hidden;
        if (want == awake) return;
        awake = want;
        EM_ASM(
            {
                if (Module.sbKeepAwake) Module.sbKeepAwake($0 != 0);
            },
            want ? 1 : 0);
    }

    void SetHidden(bool h) {
        if (h == hidden) return;
        hidden = h;
        clock.SetPaused(h, PageMs() / 1000.0);
        // Every sound holds while the page is hidden; what the game paused stays paused.
        host.world->audio().SetApplicationFocus(!h);
        UpdateWakeLock();
    }

    void Feed(const DeviceEvent& de) {
        if (!host.mapper.Feed(de, host.world->input())) return;
        Key k;
        if (de.kind == DeviceEvent::Kind::FingerDown || de.kind == DeviceEvent::Kind::MouseDown)
            ++pointerPresses;
        else if (de.kind == DeviceEvent::Kind::KeyUp && InputMapper::KeyForScancode(de.scancode, k) &&
                 (k == Key::Escape || k == Key::Backspace || k == Key::AndroidBack))
            ++backPresses;
    }

    void Shutdown() {
        SetSavedDataListener(nullptr);
        if (&haptics() == &vibration) InstallHaptics(vibration.previous);
        if (awake) {
            awake = false;
            EM_ASM({
                if (Module.sbKeepAwake) Module.sbKeepAwake(false);
            });
        }
        host.Detach(backend, audio);
        host.Close();
    }
};

WebHost::WebHost() : impl_(std::make_unique<Impl>()) {}
WebHost::~WebHost() { Close(); }

void WebHost::Close() {
    if (impl_) impl_->Shutdown();
}

bool WebHost::Open(World& world, bool audio, std::string& error) {
    Impl& d = *impl_;
    d.audio = audio;
    if (!d.host.StartVideo(world, error)) return false;
    // The page's style sizes the canvas (the viewport, portrait); SDL takes that size and
    // scales the drawing buffer by the device pixel ratio, and follows the page when it resizes.
    GlWindowSpec spec;
    spec.width = std::max(1, EM_ASM_INT({ return document.getElementById('canvas').clientWidth; }));
    spec.height = std::max(1, EM_ASM_INT({ return document.getElementById('canvas').clientHeight; }));
    spec.flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    spec.profile = SDL_GL_CONTEXT_PROFILE_ES;
    spec.minor = 0;
    spec.windowError = "cannot take the canvas";
    spec.contextError = "this browser gives no WebGL 2 context";
    if (!d.host.OpenWindow(spec, error)) {
        d.Shutdown();
        return false;
    }
    Log::Info(std::string("WebGL: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (!d.host.StartRenderers(960, error)) {
        d.Shutdown();
        return false;
    }
    d.backend.world = d.host.renderers.world.get();
    d.backend.ui = d.host.renderers.ui.get();
    d.backend.textures = d.host.renderers.textures.get();
    d.UpdateSize();
    d.host.Attach(d.backend);
    // Links open in a new tab that cannot reach back into the game's; a file of the data folder
    // (the share picture) goes to the browser's share sheet, or downloads where there is none.
    world.app().SetUrlOpener([](std::string_view url) {
        const std::string u(url);
        EM_ASM({ Module.sbOpenUrl(UTF8ToString($0)); }, u.c_str());
    });
    if (audio) {
        // The page's audio context starts suspended; the page resumes it on the first touch.
        std::unique_ptr<AudioDevice> device = CreateMixerDevice();
        if (device) world.audio().SetDevice(std::move(device));
    }
    SetSavedDataListener([&d] { d.savePending = true; });
    d.vibration.previous = InstallHaptics(&d.vibration);
    d.clock.Start(PageMs() / 1000.0);
    return true;
}

void WebHost::PressBack() { impl_->backPending = true; }

bool WebHost::RunFrame(const FrameFn& step) {
    Impl& d = *impl_;
    if (!d.host.window) return false;
    World& world = *d.host.world;
    InputFeed(world.input()).BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    d.SetHidden(true);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    d.SetHidden(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    d.UpdateSize();
                    break;
                default:
                    break;
            }
            continue;
        }
        DeviceEvent de;
        if (ToDeviceEvent(e, de)) d.Feed(de);
    }
    if (d.backPending) {
        d.backPending = false;
        DeviceEvent de;
        de.kind = DeviceEvent::Kind::KeyDown;
        de.scancode = scancode::kAndroidBack;
        d.Feed(de);
        de.kind = DeviceEvent::Kind::KeyUp;
        d.Feed(de);
    }
    if (EM_ASM_INT({ return Module.sbInsetsVersion | 0; }) != d.insetsVersion) d.ReadInsets();
    bool more = true;
    if (!d.hidden) {
        const double dt = d.clock.Tick(PageMs() / 1000.0);
        const double t0 = PageMs();
        more = step(dt);
        d.stepMs[d.steps++ % Impl::kSteps] = PageMs() - t0;
    }
    d.UpdateWakeLock();
    // Everything saved this frame goes to the browser's database now, so a reload or a closed
    // tab keeps it.
    if (d.savePending) {
        d.savePending = false;
        EM_ASM({
            if (Module.sbSyncData) Module.sbSyncData();
        });
    }
    return more;
}

std::string WebHost::StatsJson() const {
    const Impl& d = *impl_;
    const std::size_t n = std::min(d.steps, Impl::kSteps);
    std::vector<double> recent(d.stepMs.begin(), d.stepMs.begin() + static_cast<std::ptrdiff_t>(n));
    double median = 0;
    if (n > 0) {
        std::nth_element(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(n / 2), recent.end());
        median = recent[n / 2];
    }
    return "{\"frames\":" + std::to_string(d.backend.presented) +
           ",\"firstFrameMs\":" + std::to_string(d.backend.firstFrameMs) +
           ",\"stepMsMedian\":" + std::to_string(median) + ",\"pointerPresses\":" + std::to_string(d.pointerPresses) +
           ",\"backPresses\":" + std::to_string(d.backPresses) + ",\"scene\":\"" + JsonEscaped(d.backend.scene) +
           "\",\"sceneShownMs\":" + std::to_string(d.backend.sceneShownMs) +
           ",\"width\":" + std::to_string(d.backend.width) + ",\"height\":" + std::to_string(d.backend.height) + "}";
}

}  // namespace sb
