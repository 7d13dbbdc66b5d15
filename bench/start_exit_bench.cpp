// Start and exit, windowed (SDL's offscreen driver when there is no display), beside two floors:
// the bare clear-and-swap program started for one frame, and the same program drawing one textured
// quad (on software GL a fresh process's first draw compiles its shader for the rasterizer, a cost
// any frame with something on it pays). Whole processes (start, one frame shown, exit), taking
// turns, and inside the game's process the two halves: from creating the session to the first
// frame shown (GPU finished), and from there to everything closed (the sound device too). Medians;
// the ratios to the floors are printed at the end. Measure on two cores: taskset -c 0,1 with
// LP_NUM_THREADS=2.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/bench_util.h"
#include "engine/sdl/desktop.h"
#include "platform/engine.h"

extern char** environ;

namespace {

using sb::bench::Median;
using sb::bench::UseOffscreenWithoutDisplay;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Runs a program to its end with its output thrown away; false when it did not exit with 0.
bool RunProcess(std::vector<std::string> args) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double g_floorProcess = 0, g_drawFloorProcess = 0, g_gameProcess = 0;

// The three programs take turns, so that the machine's drifting load weighs on each alike.
void BM_WholeProcesses(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    char dir[] = "/tmp/sb-start-bench-XXXXXX";
    const std::string data = mkdtemp(dir) ? dir : "/tmp";
    const std::vector<std::vector<std::string>> programs = {{SB_FLOOR_BINARY, "--frames", "1"},
                                                            {SB_FLOOR_BINARY, "--frames", "1", "--draw"},
                                                            {SB_BINARY, "--frames", "1", "--data-dir", data}};
    std::vector<double> times[3];
    for (auto _ : state) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const auto t0 = Clock::now();
            if (!RunProcess(programs[i])) {
                state.SkipWithError("a program failed");
                return;
            }
            times[i].push_back(Ms(t0, Clock::now()));
        }
    }
    g_floorProcess = Median(times[0]);
    g_drawFloorProcess = Median(times[1]);
    g_gameProcess = Median(times[2]);
    state.counters["floor_ms_median"] = g_floorProcess;
    state.counters["draw_floor_ms_median"] = g_drawFloorProcess;
    state.counters["game_ms_median"] = g_gameProcess;
}
BENCHMARK(BM_WholeProcesses)->Iterations(30)->Unit(benchmark::kMillisecond);

double g_start = 0, g_exit = 0;

// Inside the process: session and window to the first frame shown, then the close.
void BM_InProcessStartAndExit(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    sb::Log::SetQuiet(true);
    char dir[] = "/tmp/sb-start-bench-XXXXXX";
    const std::string data = mkdtemp(dir) ? dir : "/tmp";
    std::vector<double> start, exit;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sb::Options o;
        o.dataDir = data;
        auto session = std::make_unique<sb::Session>(o);
        std::string error;
        auto host = std::make_unique<sb::DesktopHost>();
        sb::DesktopConfig config;
        if (!session->Init(error) || !host->Open(session->world(), config, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        host->RunFrame([&](double dt) { return session->Step(dt); });
        host->Finish();
        const auto t1 = Clock::now();
        session->Finish();
        host->Close();
        host.reset();
        session.reset();
        const auto t2 = Clock::now();
        start.push_back(Ms(t0, t1));
        exit.push_back(Ms(t1, t2));
    }
    g_start = Median(start);
    g_exit = Median(exit);
    state.counters["start_to_first_frame_ms"] = g_start;
    state.counters["first_frame_to_closed_ms"] = g_exit;
}
BENCHMARK(BM_InProcessStartAndExit)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_floorProcess > 0 && g_drawFloorProcess > 0 && g_gameProcess > 0)
        std::printf(
            "whole process, one frame: game %.1f ms; clear-only floor %.1f ms, ratio %.2f; "
            "one-quad floor %.1f ms, ratio %.2f\n",
            g_gameProcess, g_floorProcess, g_gameProcess / g_floorProcess, g_drawFloorProcess,
            g_gameProcess / g_drawFloorProcess);
    if (g_start > 0)
        std::printf("in the game's process: start to first frame %.1f ms, first frame to closed %.1f ms\n", g_start,
                    g_exit);
    return 0;
}
