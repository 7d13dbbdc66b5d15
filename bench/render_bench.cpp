// Frames on the machine's GL (software GL here) through the real desktop backend, beside the
// floor: a bare SDL2 + GL 3.3 window that only clears and swaps at the same size. Each frame is
// timed with the GPU's work finished (glFinish inside the timed frame); also the main thread's CPU
// time up to the swap (cpu_ms: GPU threads and waits excluded), the whole process's CPU time
// (work_ms: the software rasterizer's threads too, steadier than wall time on shared cores) and
// heap allocations per frame in the steady state. Medians of many frames; the game view's ratio
// to the floor is printed at the end.
// Measure on two cores: taskset -c 0,1 with LP_NUM_THREADS=2.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <epoxy/gl.h>
// epoxy first: SDL's headers must not bring in a GL header of their own.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "bench/alloc_counter.h"
#include "bench/bench_util.h"
#include "content/content.h"
#include "demos/demos.h"
#include "engine/sdl/desktop.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

using sb::bench::Median;
using sb::bench::UseOffscreenWithoutDisplay;

// A fresh data folder for one benchmark's world.
std::string DataDir() {
    char dir[] = "/tmp/sb-render-bench-XXXXXX";
    return mkdtemp(dir) ? dir : "/tmp";
}

std::vector<double> Reserved() {
    std::vector<double> v;
    v.reserve(4096);
    return v;
}

// CPU time of the whole process (the main thread and the software rasterizer's threads): the
// frame's work, which other programs sharing the cores stretch far less than its wall time.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Counters of the text rasterizer's work between two points (each open and each glyph rendered
// allocates inside the font library, which the operator new count does not see).
void CountTextWork(benchmark::State& state, const char* prefix, const sb::DesktopHost::TextRasterWork& a,
                   const sb::DesktopHost::TextRasterWork& b) {
    const std::string p(prefix);
    state.counters[p + "fonts_opened"] = static_cast<double>(b.fontsOpened - a.fontsOpened);
    state.counters[p + "glyphs_rendered"] = static_cast<double>(b.glyphsRendered - a.glyphsRendered);
    state.counters[p + "atlas_restarts"] = static_cast<double>(b.atlasRestarts - a.atlasRestarts);
}

// A field of extra lit cubes beside the demo's track, to see how instancing scales.
void AddCubes(sb::World& world, int n) {
    auto mat = std::make_shared<sb::Material>("Extra", sb::MaterialKind::Lit);
    mat->SetColor(sb::Color::Hex(0x8ecae6));
    const int side = 50;
    for (int i = 0; i < n; ++i) {
        sb::GameObject& go = world.CreateObject("Extra");
        go.transform().SetPosition(
            {-8.0f - static_cast<float>(i % side) * 0.6f, -0.3f, -4.0f + static_cast<float>(i / side) * 0.6f});
        go.transform().SetLocalScale({0.4f, 0.4f, 0.4f});
        go.AddComponent<sb::MeshRenderer>(sb::Mesh::Cube(), mat);
    }
}

// Medians of a view's frames: wall time and the process's CPU time.
struct FrameMedians {
    double frame = 0, work = 0;
};
// By size, for the ratios printed at the end.
std::map<std::pair<int, int>, FrameMedians> g_floor, g_game;

// A benchmark's window on a world and its timed frames: the same window settings, warm-up and
// counters for every view measured here.
class ViewBench {
public:
    using Step = sb::DesktopHost::FrameFn;

    // Opens the window at the benchmark's size (its first two arguments); false (and the
    // benchmark skipped) when there is no window to be had.
    bool Open(benchmark::State& state, sb::World& world) {
        sb::DesktopConfig config;
        config.width = static_cast<int>(state.range(0));
        config.height = static_cast<int>(state.range(1));
        config.fitToScreen = false;
        config.vsync = false;
        config.frameCap = 0;
        config.audio = false;
        std::string error;
        if (host_.Open(world, config, error)) return true;
        state.SkipWithError(error.c_str());
        return false;
    }
    // Frames that are not timed (shaders compiled, buffers made, the scene under way).
    void Untimed(int frames, const Step& step) {
        for (int i = 0; i < frames; ++i) {
            host_.RunFrame(step);
            host_.Finish();
        }
    }
    // The benchmark's timed frames, each until the GPU finished it, with their medians and
    // allocations per frame as counters; returns the medians.
    FrameMedians Timed(benchmark::State& state, const Step& step) {
        frame_.clear();
        cpu_.clear();
        work_.clear();
        const long long allocBefore = sb::bench::Allocations();
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            const double w0 = ProcessCpuMs();
            host_.RunFrame(step);
            host_.Finish();
            frame_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            work_.push_back(ProcessCpuMs() - w0);
            cpu_.push_back(host_.lastStepMs());
        }
        const long long allocs = sb::bench::Allocations() - allocBefore;
        const FrameMedians m{Median(frame_), Median(work_)};
        state.counters["frame_ms_median"] = m.frame;
        state.counters["cpu_ms_median"] = Median(cpu_);
        state.counters["work_ms_median"] = m.work;
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocs) / static_cast<double>(std::max<std::size_t>(1, frame_.size()));
        return m;
    }
    sb::DesktopHost& host() { return host_; }

private:
    sb::DesktopHost host_;
    std::vector<double> frame_ = Reserved(), cpu_ = Reserved(), work_ = Reserved();
};

// A world on the engine's "backend" scene (a camera, the sun and a short track) at the benchmark's
// size, for views that add their own objects.
std::unique_ptr<sb::World> BackendWorld(benchmark::State& state) {
    sb::Log::SetQuiet(true);
    sb::ApplicationInfo info;
    info.dataPath = DataDir();
    info.screenWidth = static_cast<int>(state.range(0));
    info.screenHeight = static_cast<int>(state.range(1));
    auto world = std::make_unique<sb::World>(info);
    sb::content::Register(*world);
    sb::demos::Register(*world);
    world->LoadScene("backend");
    return world;
}

// The engine's scene, with a field of extra cubes and the sun's shadows on or off.
void BM_DemoFrame(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    const std::unique_ptr<sb::World> world = BackendWorld(state);
    AddCubes(*world, static_cast<int>(state.range(2)));
    if (sb::Light* sun = world->FindObjectOfType<sb::Light>()) sun->shadows = state.range(3) != 0;
    ViewBench view;
    if (!view.Open(state, *world)) return;
    sb::World* wp = world.get();
    const auto step = [wp](double dt) {
        wp->Frame(dt);
        return true;
    };
    view.Untimed(60, step);
    view.Timed(state, step);
}

// UI text whose size animates, as the screens' labels do when they pop in and pulse: a display
// title, a body line and icons grow to 1.3x their size and shrink back, over and over. The first
// sweep, untimed, opens every size and renders every glyph; its work and allocations are reported
// apart (first_sweep_*). The timed frames are warm: they go through the same sweep again.
void BM_AnimatedTextFrame(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    const std::unique_ptr<sb::World> world = BackendWorld(state);
    sb::GameObject& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<sb::Canvas>().SetMatchWidthOrHeight(0.5f);
    struct Label {
        sb::UiFont font;
        const char* text;
        float size, y;
    };
    const Label labels[] = {{sb::UiFont::Display, "SWITCHBACK 0123456789", 100, 400},
                            {sb::UiFont::Body, "Tap to turn. Best score 1234", 40, 0},
                            {sb::UiFont::Icon, "\xef\x80\x85\xef\x80\x93\xef\x81\x8b", 60, -400}};  // star, cog, play
    struct Sweep {
        sb::World* world;
        sb::Text* texts[3];
        float sizes[3];
        int frame = 0;
    } sweep{};
    sweep.world = world.get();
    for (int i = 0; i < 3; ++i) {
        sb::GameObject& go = world->CreateObject("Label", &canvas.transform());
        sb::RectTransform& rt = go.AddComponent<sb::RectTransform>();
        rt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt.SetSizeDelta({1080, 300});
        rt.SetAnchoredPosition({0, labels[i].y});
        sb::Text& t = go.AddComponent<sb::Text>();
        t.SetFont(labels[i].font);
        t.SetText(labels[i].text);
        t.SetFontSize(labels[i].size);
        sweep.texts[i] = &t;
        sweep.sizes[i] = labels[i].size;
    }
    constexpr int kSweep = 120;  // frames from the first size to 1.3x and back
    ViewBench view;
    if (!view.Open(state, *world)) return;
    sb::World* wp = world.get();
    view.Untimed(60, [wp](double dt) {  // shaders and buffers made, the labels at their first sizes
        wp->Frame(dt);
        return true;
    });
    Sweep* s = &sweep;
    const auto step = [s](double dt) {
        const double k = 1.15 - 0.15 * std::cos(2 * 3.14159265358979 * (s->frame++ % kSweep) / kSweep);
        for (int i = 0; i < 3; ++i) s->texts[i]->SetFontSize(static_cast<float>(s->sizes[i] * k));
        s->world->Frame(dt);
        return true;
    };
    const sb::DesktopHost::TextRasterWork cold0 = view.host().textRasterWork();
    const long long coldBefore = sb::bench::Allocations();
    view.Untimed(kSweep, step);
    const long long cold = sb::bench::Allocations() - coldBefore;
    const sb::DesktopHost::TextRasterWork warm0 = view.host().textRasterWork();
    view.Timed(state, step);
    state.counters["first_sweep_allocs"] = static_cast<double>(cold);
    CountTextWork(state, "first_sweep_", cold0, warm0);
    CountTextWork(state, "warm_", warm0, view.host().textRasterWork());
}
BENCHMARK(BM_AnimatedTextFrame)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);

// The floor: a bare window with a GL 3.3 core context that clears and swaps, nothing else.
void BM_FloorFrame(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, w, h, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_GL_SetSwapInterval(0);
    const auto frameFn = [window] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.6f, 0.8f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        glFinish();
    };
    for (int i = 0; i < 60; ++i) frameFn();
    std::vector<double> frame = Reserved(), work = Reserved();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double w0 = ProcessCpuMs();
        frameFn();
        frame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        work.push_back(ProcessCpuMs() - w0);
    }
    const FrameMedians m{Median(frame), Median(work)};
    state.counters["frame_ms_median"] = m.frame;
    state.counters["work_ms_median"] = m.work;
    g_floor[{w, h}] = m;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_FloorFrame)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// The game as a player sees it: the autopilot plays runs through the screens, with the headless
// backend's fixed frame time so that every run of the benchmark draws the same frames.
void BM_GameFrame(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    sb::Log::SetQuiet(true);
    sb::Options o;
    o.dataDir = DataDir();
    o.seed = 7;
    o.seeded = true;
    o.demo = "Game";  // straight into the game scene, without the loading scene
    o.autoplay = true;
    o.windowWidth = static_cast<int>(state.range(0));
    o.windowHeight = static_cast<int>(state.range(1));
    sb::Session session(o);
    std::string error;
    if (!session.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        ViewBench view;
        if (!view.Open(state, session.world())) return;
        sb::Session* s = &session;
        const auto step = [s](double) { return s->Step(sb::Session::kHeadlessFrame); };
        view.Untimed(300, step);
        const sb::DesktopHost::TextRasterWork work0 = view.host().textRasterWork();
        g_game[{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))}] = view.Timed(state, step);
        CountTextWork(state, "", work0, view.host().textRasterWork());
    }
    session.Finish();
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DemoFrame)
    ->ArgNames({"w", "h", "extra_cubes", "shadows"})
    ->Args({540, 960, 0, 1})
    ->Args({1080, 1920, 0, 1})
    ->Args({540, 960, 0, 0})
    ->Args({1080, 1920, 0, 0})
    ->Args({540, 960, 2000, 1})
    ->Args({1080, 1920, 2000, 1})
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [size, game] : g_game) {
        const auto f = g_floor.find(size);
        if (f == g_floor.end() || f->second.frame <= 0 || f->second.work <= 0) continue;
        const FrameMedians& floor = f->second;
        std::printf(
            "game view %dx%d: %.2f ms a frame, floor %.2f ms, ratio %.2f (CPU time %.2f ms, floor %.2f ms, "
            "ratio %.2f)\n",
            size.first, size.second, game.frame, floor.frame, game.frame / floor.frame, game.work, floor.work,
            game.work / floor.work);
    }
    return 0;
}
