// Frames on the machine's GL (software GL here) through the real desktop backend, beside the
// floor: a bare SDL2 + GL 3.3 window that only clears and swaps at the same size. Each frame is
// timed with the GPU's work finished (glFinish inside the timed frame); also the main thread's CPU
// time up to the swap (GPU threads and waits excluded) and heap allocations per frame in the
// steady state. Medians of many frames; the game view's ratio to the floor is printed at the end.
// Measure on two cores: taskset -c 0,1 with LP_NUM_THREADS=2.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <epoxy/gl.h>
// epoxy first: SDL's headers must not bring in a GL header of their own.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "app/session.h"
#include "bench/alloc_counter.h"
#include "content/content.h"
#include "engine/sdl/desktop.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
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

void BM_DemoFrame(benchmark::State& state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    sb::Log::SetQuiet(true);
    char dir[] = "/tmp/sb-render-bench-XXXXXX";
    sb::ApplicationInfo info;
    info.dataPath = mkdtemp(dir) ? dir : "/tmp";
    info.screenWidth = w;
    info.screenHeight = h;
    sb::World world(info);
    sb::content::Register(world);
    world.LoadScene("backend");
    AddCubes(world, static_cast<int>(state.range(2)));
    if (sb::Light* sun = world.FindObjectOfType<sb::Light>()) sun->shadows = state.range(3) != 0;
    sb::DesktopHost host;
    sb::DesktopConfig config;
    config.width = w;
    config.height = h;
    config.vsync = false;
    config.frameCap = 0;
    config.audio = false;
    std::string error;
    if (!host.Open(world, config, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto step = [&world](double dt) {
        world.Frame(dt);
        return true;
    };
    for (int i = 0; i < 60; ++i) {
        host.RunFrame(step);
        host.Finish();
    }
    std::vector<double> frame, cpu;
    frame.reserve(4096);
    cpu.reserve(4096);
    const long long allocBefore = sb::bench::Allocations();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        host.RunFrame(step);
        host.Finish();
        const auto t1 = std::chrono::steady_clock::now();
        frame.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        cpu.push_back(host.lastStepMs());
    }
    const long long allocs = sb::bench::Allocations() - allocBefore;
    state.counters["frame_ms_median"] = Median(frame);
    state.counters["cpu_ms_median"] = Median(cpu);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(std::max<std::size_t>(1, frame.size()));
    host.Close();
}

// UI text whose size animates, as the screens' labels do when they pop in and pulse: a display
// title, a body line and icons grow to 1.3x their size and shrink back, over and over. The first
// sweep, untimed, opens every size and renders every glyph; its work and allocations are reported
// apart (first_sweep_*). The timed frames are warm: they go through the same sweep again.
void BM_AnimatedTextFrame(benchmark::State& state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    sb::Log::SetQuiet(true);
    char dir[] = "/tmp/sb-render-bench-XXXXXX";
    sb::ApplicationInfo info;
    info.dataPath = mkdtemp(dir) ? dir : "/tmp";
    info.screenWidth = w;
    info.screenHeight = h;
    sb::World world(info);
    sb::content::Register(world);
    world.LoadScene("backend");
    sb::GameObject& canvas = world.CreateObject("Canvas");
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
        sb::Text* texts[3];
        float sizes[3];
        int frame = 0;
    } sweep{};
    for (int i = 0; i < 3; ++i) {
        sb::GameObject& go = world.CreateObject("Label", &canvas.transform());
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
    sb::DesktopHost host;
    sb::DesktopConfig config;
    config.width = w;
    config.height = h;
    config.vsync = false;
    config.frameCap = 0;
    config.audio = false;
    std::string error;
    if (!host.Open(world, config, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 60; ++i) {  // shaders and buffers made, the labels at their first sizes
        host.RunFrame([&world](double dt) {
            world.Frame(dt);
            return true;
        });
        host.Finish();
    }
    Sweep* s = &sweep;
    const auto step = [&world, s](double dt) {
        const double k = 1.15 - 0.15 * std::cos(2 * 3.14159265358979 * (s->frame++ % kSweep) / kSweep);
        for (int i = 0; i < 3; ++i) s->texts[i]->SetFontSize(static_cast<float>(s->sizes[i] * k));
        world.Frame(dt);
        return true;
    };
    const sb::DesktopHost::TextRasterWork cold0 = host.textRasterWork();
    const long long coldBefore = sb::bench::Allocations();
    for (int i = 0; i < kSweep; ++i) {
        host.RunFrame(step);
        host.Finish();
    }
    const long long cold = sb::bench::Allocations() - coldBefore;
    const sb::DesktopHost::TextRasterWork warm0 = host.textRasterWork();
    std::vector<double> frame;
    frame.reserve(4096);
    const long long allocBefore = sb::bench::Allocations();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        host.RunFrame(step);
        host.Finish();
        frame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const long long allocs = sb::bench::Allocations() - allocBefore;
    state.counters["frame_ms_median"] = Median(frame);
    state.counters["first_sweep_allocs"] = static_cast<double>(cold);
    CountTextWork(state, "first_sweep_", cold0, warm0);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(std::max<std::size_t>(1, frame.size()));
    CountTextWork(state, "warm_", warm0, host.textRasterWork());
    host.Close();
}
BENCHMARK(BM_AnimatedTextFrame)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);

// Frame medians by size, for the ratio printed at the end.
std::map<std::pair<int, int>, double> g_floor, g_game;

// The floor: a bare window with a GL 3.3 core context that clears and swaps, nothing else.
void BM_FloorFrame(benchmark::State& state) {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
    std::vector<double> frame;
    frame.reserve(4096);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frameFn();
        frame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const double median = Median(frame);
    state.counters["frame_ms_median"] = median;
    g_floor[{w, h}] = median;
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
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    sb::Log::SetQuiet(true);
    char dir[] = "/tmp/sb-render-bench-XXXXXX";
    sb::Options o;
    o.dataDir = mkdtemp(dir) ? dir : "/tmp";
    o.seed = 7;
    o.seeded = true;
    o.demo = "Game";  // straight into the game scene, without the loading scene
    o.autoplay = true;
    o.windowWidth = w;
    o.windowHeight = h;
    sb::Session session(o);
    std::string error;
    if (!session.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    sb::DesktopHost host;
    sb::DesktopConfig config;
    config.width = w;
    config.height = h;
    config.fitToScreen = false;
    config.vsync = false;
    config.frameCap = 0;
    config.audio = false;
    if (!host.Open(session.world(), config, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto step = [&session](double) { return session.Step(sb::Session::kHeadlessFrame); };
    for (int i = 0; i < 300; ++i) {
        host.RunFrame(step);
        host.Finish();
    }
    std::vector<double> frame, cpu;
    frame.reserve(4096);
    cpu.reserve(4096);
    const sb::DesktopHost::TextRasterWork work0 = host.textRasterWork();
    const long long allocBefore = sb::bench::Allocations();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        host.RunFrame(step);
        host.Finish();
        frame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(host.lastStepMs());
    }
    const long long allocs = sb::bench::Allocations() - allocBefore;
    CountTextWork(state, "", work0, host.textRasterWork());
    const double median = Median(frame);
    state.counters["frame_ms_median"] = median;
    state.counters["cpu_ms_median"] = Median(cpu);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(std::max<std::size_t>(1, frame.size()));
    g_game[{w, h}] = median;
    host.Close();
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
        if (f == g_floor.end() || f->second <= 0) continue;
        std::printf("game view %dx%d: %.2f ms a frame, floor %.2f ms, ratio %.2f\n", size.first, size.second, game,
                    f->second, game / f->second);
    }
    return 0;
}
