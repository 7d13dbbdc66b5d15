// Run records: how fast a headless replay verifies a record (as a multiple of the real time the
// record holds, on one thread: a fresh world, the loading scene and every frame included), and
// how many bytes a record takes per minute of play, for short and long autopilot sessions and for
// windowed sessions whose measured frame times jitter.
//
// Quote the medians on one core: taskset -c 0 build/release/replay_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "app/replay.h"
#include "app/session.h"
#include "engine/input_feed.h"

namespace {

std::string ScratchDir() {
    std::string tmpl = "/tmp/sb-replay-bench-XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    return d ? d : "/tmp";
}

// An autopilot session of `runs` runs. Windowed (`hz` > 0) each frame starts a display period
// after the one before give or take `jitterMs` (standard deviation) of scheduling noise, and the
// frame time is the interval between two starts, as a window's clock measures it.
sb::RunRecord Record(int runs, int hz = 0, double jitterMs = 0) {
    sb::Options o;
    o.headless = hz == 0;
    o.autoplay = true;
    o.runs = runs;
    o.seed = 7;
    o.seeded = true;
    o.dataDir = ScratchDir();
    sb::Session session(o);
    std::string error;
    if (!session.Init(error)) return {};
    std::mt19937 noise(3);
    std::normal_distribution<double> ms(0, jitterMs > 0 ? jitterMs : 1);
    double lateBefore = 0;
    for (long f = 0; f < 2'000'000; ++f) {
        double dt = sb::Session::kHeadlessFrame;
        if (hz > 0) {
            sb::InputFeed(session.world().input()).BeginFrame();
            const double late = jitterMs > 0 ? std::fmin(0.4 / hz, std::fabs(ms(noise)) / 1000) : 0;
            dt = 1.0 / hz + late - lateBefore;
            lateBefore = late;
        }
        if (!session.Step(dt)) break;
    }
    sb::RunRecord r = session.record();
    session.Finish();
    return r;
}

const sb::RunRecord& Cached(int runs) {
    static std::map<int, sb::RunRecord> records;
    auto it = records.find(runs);
    if (it == records.end()) {
        sb::Log::SetQuiet(true);
        it = records.emplace(runs, Record(runs)).first;
    }
    return it->second;
}

void BM_ReplayVerify(benchmark::State& state) {
    const sb::RunRecord& r = Cached(static_cast<int>(state.range(0)));
    bool match = true;
    for (auto _ : state) {
        const sb::Verification v = sb::VerifyRun(r);
        match = match && v.match;
        benchmark::DoNotOptimize(v.framesReplayed);
    }
    if (!match) state.SkipWithError("a replay did not match");
    // Seconds of recorded play per second of the thread's time: the multiple of real time.
    state.counters["x_real_time"] =
        benchmark::Counter(r.seconds() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(r.frames()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["play_s"] = r.seconds();
}
BENCHMARK(BM_ReplayVerify)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_RecordSize(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0)), hz = static_cast<int>(state.range(1));
    const double jitter = static_cast<double>(state.range(2)) / 10;
    sb::RunRecord r;
    for (auto _ : state) r = Record(runs, hz, jitter);
    const double bytes = static_cast<double>(sb::WriteRunRecord(r).size());
    state.counters["bytes"] = bytes;
    state.counters["bytes_per_min"] = bytes / (r.seconds() / 60);
    state.counters["play_min"] = r.seconds() / 60;
    state.counters["input_frames"] = static_cast<double>(r.inputs.size());
}
// Headless sessions of 1 and 20 runs; windowed at 60 and 144 Hz, steady and with 0.5 and 1.5 ms
// of jitter (the third argument in tenths of a millisecond).
BENCHMARK(BM_RecordSize)
    ->Args({1, 0, 0})
    ->Args({20, 0, 0})
    ->Args({5, 60, 0})
    ->Args({5, 60, 5})
    ->Args({5, 60, 15})
    ->Args({5, 144, 5})
    ->Args({5, 144, 15})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
