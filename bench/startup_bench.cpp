// Start-up: from the start of the program to the first frame of the loading scene, and to the
// first interactive frame of the game scene, with the loader's minimum display time set to 0 (it
// only ever adds waiting). Each sample is a fresh process (forked before anything is built), so
// nothing built once per process is shared between samples. Headless (fixed frame time, as fast
// as the CPU goes) and in a window (offscreen SDL driver, real frame pacing), with the simulated
// services answering (dependency check, then the fetch) and unavailable. Medians of the samples;
// also the longest frame while the loading scene shows.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "bench/bench_util.h"
#include "platform/engine.h"
#include "services/GLoading.h"
#if SB_HAVE_DESKTOP
#include "engine/sdl/desktop.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double firstFrameMs = -1;   // the loading scene's first frame is done (presented)
    double interactiveMs = -1;  // the game scene's first frame is done
    double longestFrameMs = 0;  // the longest frame while the loading scene showed
    double activationMs = 0;    // the frame that switched to the game scene (it wakes the scene)
};

double Since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

Sample Measure(bool windowed, bool services) {
    const Clock::time_point t0 = Clock::now();
    Sample s;
    sb::Log::SetQuiet(true);
    char dir[] = "/tmp/sb-startup-bench-XXXXXX";
    sb::Options o;
    o.dataDir = mkdtemp(dir) ? dir : "/tmp";
    o.headless = !windowed;
    if (!services) o.sdk.emplace_back("services", "off");
    sb::Session session(o);
    std::string error;
    if (!session.Init(error)) return s;
    if (GLoading* l = session.world().FindObjectOfType<GLoading>()) l->m_Duration = 0;
    // Frame figures are the session's step (input, update, draw, present), without the pacing.
    const auto step = [&](double dt) {
        const Clock::time_point begin = Clock::now();
        if (!session.Step(dt)) return false;
        const double frameMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        const double now = Since(t0);
        if (s.firstFrameMs < 0) s.firstFrameMs = now;
        const bool game = session.world().activeScene().name() == "Game";
        if (game) {
            s.activationMs = frameMs;
            s.interactiveMs = now;
            return false;
        }
        s.longestFrameMs = std::max(s.longestFrameMs, frameMs);
        return session.world().time().frameCount < 2000;
    };
    if (windowed) {
#if SB_HAVE_DESKTOP
        sb::DesktopHost host;
        sb::DesktopConfig config;
        config.fitToScreen = false;
        config.audio = false;
        if (!host.Open(session.world(), config, error)) return s;
        host.Run(step);
        host.Close();
#endif
    } else {
        while (step(sb::Session::kHeadlessFrame)) {
        }
    }
    session.Finish();
    return s;
}

// One sample in a child process, handed back through a pipe.
Sample InChild(bool windowed, bool services) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Sample s = Measure(windowed, services);
        const ssize_t n = write(fds[1], &s, sizeof s);
        _exit(n == sizeof s ? 0 : 1);
    }
    close(fds[1]);
    Sample s;
    if (read(fds[0], &s, sizeof s) != sizeof s) s = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return s;
}

double Median(std::vector<double>& v) { return sb::bench::Median(v, -1); }

}  // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    sb::bench::UseOffscreenWithoutDisplay();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::printf("start-up, median of %d fresh processes each (minimum display time excluded)\n", samples);
    std::printf("%-10s %-9s %16s %20s %22s %18s\n", "mode", "services", "first frame ms", "interactive game ms",
                "longest loading frame", "activation frame");
    for (const bool windowed : {false, true})
        for (const bool services : {true, false}) {
#if !SB_HAVE_DESKTOP
            if (windowed) continue;
#endif
            std::vector<double> first, interactive, longest, activation;
            for (int i = 0; i < samples; ++i) {
                const Sample s = InChild(windowed, services);
                if (s.interactiveMs < 0) continue;
                first.push_back(s.firstFrameMs);
                interactive.push_back(s.interactiveMs);
                longest.push_back(s.longestFrameMs);
                activation.push_back(s.activationMs);
            }
            std::printf("%-10s %-9s %16.1f %20.1f %19.1f ms %15.1f ms\n", windowed ? "windowed" : "headless",
                        services ? "answer" : "off", Median(first), Median(interactive), Median(longest),
                        Median(activation));
        }
    return 0;
}
