// The whole running game scene, headless, played by the autopilot: CPU time per frame (median and
// 99th percentile over a long run) and heap allocations per frame once the pools are warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/autopilot.h"
#include "bench/alloc_counter.h"
#include "content/content.h"
#include "engine/bullet_memory.h"
#include "engine/input_feed.h"
#include "engine/world_internals.h"
#include "platform/engine.h"
#include "run/GPoolManager.h"
#include "run/GameManager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Instances the pool has made so far (handed out, free, or made ahead by the loading), and those
// handed out now.
std::size_t PoolInstances() { return GPoolManager::instance()->instanceCount(); }
std::size_t LiveInstances() {
    std::size_t n = 0;
    for (const auto& p : GPoolManager::instance()->pools()) n += p->spawnedCount();
    return n;
}

// The largest numbers of pooled objects seen at once: handed out, free, and made.
struct Peaks {
    std::size_t live = 0, free = 0, made = 0;
    // True when this frame set a new peak (lists of objects may have grown their storage).
    bool Update() {
        const std::size_t l = LiveInstances(), m = PoolInstances(), f = m - l;
        const bool grew = l > live || f > free || m > made;
        live = std::max(live, l);
        free = std::max(free, f);
        made = std::max(made, m);
        return grew;
    }
};

void Step(sb::World& world, sb::Autopilot& pilot) {
    sb::InputFeed(world.input()).BeginFrame();
    pilot.BeforeFrame();
    world.Frame(kFrame);
}

void BM_RunFrame(benchmark::State& state) {
    sb::Log::SetQuiet(true);
    sb::World world({}, 1);
    sb::content::Register(world);
    world.LoadScene("Game");
    sb::Autopilot::Settings settings;
    settings.mistakeChance = static_cast<float>(state.range(1)) / 1000.0f;
    sb::Autopilot pilot(world, 1, settings);
    // Warm up: several whole runs, so the pools, tweens and routine frames reach their size.
    const long warm = state.range(0);
    Peaks peaks;
    for (long i = 0; i < warm; ++i) {
        Step(world, pilot);
        peaks.Update();
    }

    // What the pools hold once warm: after this, growth is reported below.
    const std::size_t madeWarm = PoolInstances();
    const std::size_t tweensWarm = world.tweens().poolSize();
    const std::size_t routinesWarm = sb::InternalsOf(world).scheduler.slotCount();

    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    long frames = 0, framesWithAllocs = 0, growthFrames = 0, running = 0;
    long long steadyAllocs = 0;  // in frames without a new peak of the pool
    const long long before = sb::bench::Allocations();
    const uint64_t bulletBefore = sb::BulletSystemAllocations();
    for (auto _ : state) {
        const long long a = sb::bench::Allocations();
        const auto t0 = std::chrono::steady_clock::now();
        Step(world, pilot);
        const auto t1 = std::chrono::steady_clock::now();
        const long long made = sb::bench::Allocations() - a;
        if (made != 0) ++framesWithAllocs;
        // A new peak: new instances, or more of them handed out or free at once than ever (the
        // pool's, the renderer's and the physics' lists grow their storage then).
        if (peaks.Update())
            ++growthFrames;
        else
            steadyAllocs += made;
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++frames;
        if (GameManager::instance()->state == eGameState::NORMAL) ++running;
    }
    const long long allocs = sb::bench::Allocations() - before;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["frames_with_allocs"] = static_cast<double>(framesWithAllocs);
    // A run longer than every earlier one keeps more obstacles than ever (they stay until the run
    // is cleared): those frames make new instances, and the clearing after it returns more to the
    // pool than ever. Every other frame should allocate nothing.
    state.counters["peak_frames"] = static_cast<double>(growthFrames);
    state.counters["allocs_other_frames"] = static_cast<double>(steadyAllocs);
    state.counters["running_share"] = static_cast<double>(running) / static_cast<double>(frames);
    // Blocks Bullet took from the system heap while measuring (its free lists serve the rest).
    state.counters["bullet_allocs"] = static_cast<double>(sb::BulletSystemAllocations() - bulletBefore);
    state.counters["pooled_objects"] = static_cast<double>(PoolInstances());
    // Pooled objects made in play since the load (the load's warm-up covers runs of about 500 points).
    state.counters["pool_made_in_play"] = static_cast<double>(GPoolManager::instance()->madeInPlay());
    // Growth of the pools after the warm-up: objects for runs longer than any before (expected
    // with the careful pilot), tween slots and routine frames (expected none).
    state.counters["object_pool_growth"] = static_cast<double>(PoolInstances() - madeWarm);
    state.counters["tween_pool_growth"] = static_cast<double>(world.tweens().poolSize() - tweensWarm);
    state.counters["routine_pool_growth"] =
        static_cast<double>(sb::InternalsOf(world).scheduler.slotCount() - routinesWarm);
    // Which templates outgrew what the load made for them, and by how much.
    for (const auto& p : GPoolManager::instance()->pools())
        if (p->madeCount() > p->preloadedCount())
            std::fprintf(stderr, "  %s: %zu made in play beyond the %zu made by the load\n",
                         p->gameObject()->name().c_str(), p->madeCount() - p->preloadedCount(), p->preloadedCount());
    sb::Log::SetQuiet(false);
}
// Arguments: warm-up frames, and the pilot's chance in thousandths of misjudging a corner: 15, the
// default, plays long runs (scores in the hundreds, hundreds of obstacles kept until the run is
// cleared); 60 plays runs of a few dozen points, like a casual player. 60000 measured frames
// (over a quarter of an hour of play) each.
BENCHMARK(BM_RunFrame)->Args({60000, 15})->Args({60000, 60})->Iterations(60000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
