// The whole running game scene, headless, played by the autopilot: CPU time per frame (median and
// 99th percentile over a long run) and heap allocations per frame once the pools are warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "bench/alloc_counter.h"
#include "characters/PlayerManager.h"
#include "content/content.h"
#include "engine/bullet_memory.h"
#include "engine/input_feed.h"
#include "engine/world_test_hook.h"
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

// Which templates outgrew what the load made for them, and by how much.
void PrintOutgrownPools() {
    for (const auto& p : GPoolManager::instance()->pools())
        if (p->madeCount() > p->preloadedCount())
            std::fprintf(stderr, "  %s: %zu made in play beyond the %zu made by the load\n",
                         p->gameObject()->name().c_str(), p->madeCount() - p->preloadedCount(), p->preloadedCount());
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
    const std::size_t routinesWarm = sb::WorldTestHook::RoutineSlots(world);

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
    // Frames where more pooled objects than ever were out or free at once (the lists of objects may
    // grow their storage then: none should). Every other frame should allocate nothing.
    state.counters["peak_frames"] = static_cast<double>(growthFrames);
    state.counters["allocs_other_frames"] = static_cast<double>(steadyAllocs);
    state.counters["running_share"] = static_cast<double>(running) / static_cast<double>(frames);
    // Blocks Bullet took from the system heap while measuring (its free lists serve the rest).
    state.counters["bullet_allocs"] = static_cast<double>(sb::BulletSystemAllocations() - bulletBefore);
    state.counters["pooled_objects"] = static_cast<double>(PoolInstances());
    // Pooled objects made in play since the load (the load's warm-up covers runs of any length).
    state.counters["pool_made_in_play"] = static_cast<double>(GPoolManager::instance()->madeInPlay());
    // Growth of the pools after the warm-up: objects, tween slots and routine frames (expected none).
    state.counters["object_pool_growth"] = static_cast<double>(PoolInstances() - madeWarm);
    state.counters["tween_pool_growth"] = static_cast<double>(world.tweens().poolSize() - tweensWarm);
    state.counters["routine_pool_growth"] = static_cast<double>(sb::WorldTestHook::RoutineSlots(world) - routinesWarm);
    PrintOutgrownPools();
    sb::Log::SetQuiet(false);
}
// Arguments: warm-up frames, and the pilot's chance in thousandths of misjudging a corner: 15, the
// default, plays long runs (scores in the hundreds); 60 plays runs of a few dozen points, like a
// casual player. 60000 measured frames
// (over a quarter of an hour of play) each.
BENCHMARK(BM_RunFrame)->Args({60000, 15})->Args({60000, 60})->Iterations(60000)->Unit(benchmark::kMicrosecond);

// The process's peak resident memory so far, in KiB (Linux; 0 where it cannot be read).
long PeakResidentKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

int Score() {
    const PlayerManager* pm = PlayerManager::instance();
    return pm ? pm->score() : 0;
}

// The frame's cost as the score grows: a pilot that never misses plays one run past 10,000 points
// (an hour and a half of play); at each bucket's score it times a stretch of frames and reads the
// peak resident memory. A frame that costs more the longer the run lasts shows here, where the
// casual and careful pilots above, whose runs end in the hundreds, cannot show it.
void BM_ScoreBuckets(benchmark::State& state) {
    constexpr int kBuckets[] = {0, 750, 2000, 10000};
    constexpr std::size_t kMeasured = 3000;  // frames timed per bucket
    constexpr long kGiveUp = 2'000'000;      // frames before a bucket the run never reached is skipped
    for (auto _ : state) {
        sb::Log::SetQuiet(true);
        sb::World world({}, 1);
        sb::content::Register(world);
        world.LoadScene("Game");
        sb::Autopilot::Settings settings;
        settings.mistakeChance = 0;
        sb::Autopilot pilot(world, 1, settings);
        std::vector<double> micros;
        micros.reserve(kMeasured);
        long frames = 0;
        double first = 0;
        for (const int bucket : kBuckets) {
            // Play on to the bucket's score in a run that is under way.
            while (frames < kGiveUp && !(GameManager::instance()->state == eGameState::NORMAL && Score() >= bucket)) {
                Step(world, pilot);
                ++frames;
            }
            if (frames >= kGiveUp) {
                std::fprintf(stderr, "  score %d: not reached (best score %d)\n", bucket, Score());
                break;
            }
            micros.clear();
            const long long a = sb::bench::Allocations();
            for (std::size_t i = 0; i < kMeasured; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                Step(world, pilot);
                const auto t1 = std::chrono::steady_clock::now();
                micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            }
            frames += static_cast<long>(kMeasured);
            const long long allocs = sb::bench::Allocations() - a;
            std::sort(micros.begin(), micros.end());
            const double median = micros[micros.size() / 2];
            if (bucket == 0) first = median;
            const long peak = PeakResidentKiB();
            const std::string key = "score" + std::to_string(bucket);
            state.counters[key + "_median_us"] = median;
            state.counters[key + "_peak_MiB"] = static_cast<double>(peak) / 1024.0;
            std::fprintf(stderr,
                         "  score %5d (reached at frame %ld): median %.2f us (%.2fx the 0 bucket), "
                         "peak memory %.1f MiB, %lld allocations in %zu frames, %zu pooled objects made in play\n",
                         bucket, frames - static_cast<long>(kMeasured), median, first > 0 ? median / first : 0.0,
                         static_cast<double>(peak) / 1024.0, allocs, kMeasured, GPoolManager::instance()->madeInPlay());
        }
        PrintOutgrownPools();
        sb::Log::SetQuiet(false);
    }
}
BENCHMARK(BM_ScoreBuckets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
