// Start and exit, windowed (SDL's offscreen driver when there is no display), beside two floors:
// the bare clear-and-swap program started for one frame, and the same program drawing one textured
// quad (on software GL a fresh process's first draw compiles its shader for the rasterizer, a cost
// any frame with something on it pays). Whole processes (start, one frame shown, exit), taking
// turns, timed from the spawn to the line each program writes on stderr when its first frame is
// shown (the game: its launch screen, then its first drawn frame) and to its end. The game runs
// twice per turn: a first launch (a fresh data folder, so no kept shader programs) and a later
// launch (a folder a launch before filled). Inside the game's process the two halves: from
// creating the session to the first frame shown (GPU finished), and from there to everything closed
// (the sound device too). And the windowed game's peak resident memory over an autopiloted stretch
// of frames (menu, a run, its end screens) beside the clear-only floor's over as many frames.
// Medians; the ratios to the floors are printed at the end. Measure on two cores: taskset -c 0,1
// with LP_NUM_THREADS=2.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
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

// One run of a program: when each marker line first came on its stderr, when it ended, and its
// peak resident memory.
struct ProcessTimes {
    std::vector<double> markerMs;  // per marker; < 0 when it never came
    double exitMs = -1;
    double peakMiB = 0;
};

// Runs a program to its end, its stdout thrown away and its stderr read for the marker lines, with
// times from the spawn. False when it did not exit with 0.
bool RunProcess(std::vector<std::string> args, const std::vector<std::string>& markers, ProcessTimes& out) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&files, pipeFds[0]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(pipeFds[1]);
    out.markerMs.assign(markers.size(), -1);
    std::string pending;
    char buf[4096];
    for (ssize_t n; rc == 0 && (n = read(pipeFds[0], buf, sizeof buf)) > 0;) {
        const double at = Ms(t0, Clock::now());
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
            for (std::size_t m = 0; m < markers.size(); ++m)
                if (out.markerMs[m] < 0 && pending.find(markers[m]) < nl) out.markerMs[m] = at;
    }
    close(pipeFds[0]);
    if (rc != 0) return false;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.exitMs = Ms(t0, Clock::now());
    out.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Medians over the runs of one program: the first frame shown (for the game, the launch screen
// and then its first drawn frame) and the whole process.
struct ProgramFigures {
    double launchMs = 0, shownMs = 0, processMs = 0;
};
ProgramFigures g_floor, g_drawFloor, g_game, g_firstGame;

// A fresh, empty data folder.
std::string FreshFolder() {
    char dir[] = "/tmp/sb-start-bench-XXXXXX";
    return mkdtemp(dir) ? dir : "/tmp";
}

double g_gamePeakMiB = 0, g_floorPeakMiB = 0;

// Peak resident memory of whole processes over the same number of frames, the game autopiloted
// (at 60 frames a second: the menu, a run, its game over and end screens in 1200 frames) and the
// clear-only floor, taking turns. It runs first: a spawned child's peak as the system reports it
// is at least this process's own peak when it spawned it (the exec starts from a copy of this
// process), and the benchmarks below open windows in this process.
void BM_WindowedPeakMemory(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    const std::string frames = std::to_string(state.range(0));
    std::vector<double> game, floor;
    for (auto _ : state) {
        ProcessTimes g, f;
        if (!RunProcess({SB_BINARY, "--autoplay", "--frames", frames, "--data-dir", FreshFolder()}, {}, g) ||
            !RunProcess({SB_FLOOR_BINARY, "--frames", frames}, {}, f)) {
            state.SkipWithError("a program failed");
            return;
        }
        game.push_back(g.peakMiB);
        floor.push_back(f.peakMiB);
    }
    g_gamePeakMiB = Median(game);
    g_floorPeakMiB = Median(floor);
    state.counters["game_peak_MiB"] = g_gamePeakMiB;
    state.counters["floor_peak_MiB"] = g_floorPeakMiB;
}
BENCHMARK(BM_WindowedPeakMemory)->Arg(1200)->Iterations(3)->Unit(benchmark::kMillisecond);

// The programs take turns, so that the machine's drifting load weighs on each alike.
void BM_WholeProcesses(benchmark::State& state) {
    UseOffscreenWithoutDisplay();
    const std::string data = FreshFolder();
    // The later launches' folder holds what a launch before kept (its shader programs among it).
    ProcessTimes filled;
    if (!RunProcess({SB_BINARY, "--frames", "1", "--data-dir", data}, {}, filled)) {
        state.SkipWithError("the game did not start");
        return;
    }
    struct Program {
        std::vector<std::string> args;
        std::vector<std::string> markers;  // launch, first frame
        ProgramFigures* figures;
        std::vector<double> launch, shown, process;
        bool firstLaunch = false;  // a fresh data folder at each run
    };
    Program programs[] = {{{SB_FLOOR_BINARY, "--frames", "1"}, {"shown", "shown"}, &g_floor, {}, {}, {}},
                          {{SB_FLOOR_BINARY, "--frames", "1", "--draw"}, {"shown", "shown"}, &g_drawFloor, {}, {}, {}},
                          {{SB_BINARY, "--frames", "1", "--data-dir", data},
                           {"Launch screen shown", "First frame shown"},
                           &g_game,
                           {},
                           {},
                           {}},
                          {{SB_BINARY, "--frames", "1", "--data-dir", ""},
                           {"Launch screen shown", "First frame shown"},
                           &g_firstGame,
                           {},
                           {},
                           {},
                           true}};
    for (auto _ : state) {
        for (Program& p : programs) {
            if (p.firstLaunch) p.args.back() = FreshFolder();
            ProcessTimes t;
            if (!RunProcess(p.args, p.markers, t) || t.markerMs[0] < 0 || t.markerMs[1] < 0) {
                state.SkipWithError("a program failed or did not say when its first frame was shown");
                return;
            }
            p.launch.push_back(t.markerMs[0]);
            p.shown.push_back(t.markerMs[1]);
            p.process.push_back(t.exitMs);
        }
    }
    for (Program& p : programs) *p.figures = {Median(p.launch), Median(p.shown), Median(p.process)};
    state.counters["floor_shown_ms"] = g_floor.shownMs;
    state.counters["floor_process_ms"] = g_floor.processMs;
    state.counters["draw_floor_shown_ms"] = g_drawFloor.shownMs;
    state.counters["draw_floor_process_ms"] = g_drawFloor.processMs;
    state.counters["game_launch_ms"] = g_game.launchMs;
    state.counters["game_shown_ms"] = g_game.shownMs;
    state.counters["game_process_ms"] = g_game.processMs;
    state.counters["first_launch_launch_ms"] = g_firstGame.launchMs;
    state.counters["first_launch_shown_ms"] = g_firstGame.shownMs;
    state.counters["first_launch_process_ms"] = g_firstGame.processMs;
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
    if (g_floor.processMs > 0 && g_drawFloor.processMs > 0 && g_game.processMs > 0) {
        std::printf("first frame shown after the spawn: clear-only floor %.1f ms, one-quad floor %.1f ms\n",
                    g_floor.shownMs, g_drawFloor.shownMs);
        std::printf(
            "  game, a later launch: launch screen %.1f ms (%.2fx the clear-only floor), first drawn frame %.1f ms "
            "(%.2fx the clear-only floor, %.2fx the one-quad floor)\n",
            g_game.launchMs, g_game.launchMs / g_floor.shownMs, g_game.shownMs, g_game.shownMs / g_floor.shownMs,
            g_game.shownMs / g_drawFloor.shownMs);
        std::printf(
            "whole process, one frame: game %.1f ms; clear-only floor %.1f ms, ratio %.2f; "
            "one-quad floor %.1f ms, ratio %.2f\n",
            g_game.processMs, g_floor.processMs, g_game.processMs / g_floor.processMs, g_drawFloor.processMs,
            g_game.processMs / g_drawFloor.processMs);
        std::printf(
            "  first launch (no kept shader programs): launch screen %.1f ms (%.2fx), first drawn frame %.1f ms "
            "(%.2fx the clear-only floor, %.2fx the one-quad floor)\n",
            g_firstGame.launchMs, g_firstGame.launchMs / g_floor.shownMs, g_firstGame.shownMs,
            g_firstGame.shownMs / g_floor.shownMs, g_firstGame.shownMs / g_drawFloor.shownMs);
    }
    if (g_start > 0)
        std::printf("in the game's process: start to first frame %.1f ms, first frame to closed %.1f ms\n", g_start,
                    g_exit);
    if (g_gamePeakMiB > 0)
        std::printf("peak resident memory, windowed: game %.1f MiB, clear-only floor %.1f MiB (floor + %.1f MiB)\n",
                    g_gamePeakMiB, g_floorPeakMiB, g_gamePeakMiB - g_floorPeakMiB);
    return 0;
}
