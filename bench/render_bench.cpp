// Frames of the backend demo on the machine's GL (software GL here) through the real desktop
// backend: the frame time with the GPU's work finished (glFinish inside the timed frame), the
// main thread's CPU time up to the swap (GPU threads and waits excluded), and heap allocations
// per frame in the steady state. Medians of many frames.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/alloc_counter.h"
#include "content/content.h"
#include "engine/sdl/desktop.h"
#include "platform/engine.h"

namespace {

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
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

BENCHMARK_MAIN();
