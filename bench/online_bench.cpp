// Frame times of the whole game, headless and played by the autopilot, with the online leaderboard
// client against a server that is down (the port refuses), one that is slow (it takes connections
// and never answers) and one that does not even take them (a full backlog: connects hang), beside
// the same sessions without a server (the simulated board). The client must never make a frame
// wait on the network, so every variant's frame times should be within noise of the first.
//
// Each round plays one session of every variant in turn (the same seed, so the same runs); the
// figures are the medians and 99th percentiles of all their frames, and the ratios to no server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "bench/bench_util.h"
#include "platform/engine.h"

namespace {

constexpr long kFrames = 30000;  // about 8 minutes of play at 60 frames a second: many runs end
constexpr int kRounds = 5;

// A listening socket on a free loopback port: `accept` takes connections and holds them
// unanswered; without it they pile up in a backlog of one.
class Listener {
public:
    explicit Listener(bool accept) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::perror("bind");
        ::listen(fd_, accept ? 64 : 0);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        if (accept)
            thread_ = std::thread([this] {
                for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0;) held_.push_back(c);
            });
    }
    ~Listener() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
        for (int c : held_) ::close(c);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> held_;
};

int ClosedPort() {
    const Listener l(false);
    return l.port();
}

struct Variant {
    const char* name;
    std::string server;  // empty: the simulated board
    std::vector<double> frameMs;
    int runs = 0;               // runs ended
    std::vector<double> endMs;  // the frames after a run's end, where its score is kept and sent
};

void Play(Variant& v, int round) {
    sb::Options o;
    o.headless = true;
    o.autoplay = true;
    o.frames = kFrames;
    o.seed = 7 + static_cast<uint64_t>(round);  // each round other runs, the same for every variant
    o.seeded = true;
    char folder[] = "/tmp/sb-online-bench-XXXXXX";
    o.dataDir = mkdtemp(folder) ? folder : "/tmp";
    if (!v.server.empty()) o.sdk.emplace_back("leaderboard", v.server);
    sb::Session s(o);
    std::string error;
    if (!s.Init(error)) {
        std::fprintf(stderr, "%s: %s\n", v.name, error.c_str());
        return;
    }
    int ended = 0, endFrames = 0;
    for (;;) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool more = s.Step(sb::Session::kHeadlessFrame);
        const auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        v.frameMs.push_back(ms);
        if (endFrames > 0) {
            v.endMs.push_back(ms);
            --endFrames;
        }
        if (s.report().endedRuns() != ended) {
            ended = s.report().endedRuns();
            endFrames = 3;
        }
        if (!more) break;
    }
    v.runs += s.report().endedRuns();
    // The end (which may wait a moment for the server) is not a frame.
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

}  // namespace

int main() {
    sb::Log::SetQuiet(true);
    const Listener slow(true), deaf(false);
    std::vector<Variant> variants = {
        {"no server (simulated board)", "", {}, 0, {}},
        {"server down (refused)", "http://127.0.0.1:" + std::to_string(ClosedPort()), {}, 0, {}},
        {"server slow (never answers)", "http://127.0.0.1:" + std::to_string(slow.port()), {}, 0, {}},
        {"server deaf (connects hang)", "http://127.0.0.1:" + std::to_string(deaf.port()), {}, 0, {}},
    };
    for (int round = 0; round < kRounds; ++round)
        for (Variant& v : variants) Play(v, round);
    const double base50 = Percentile(variants[0].frameMs, 0.5), base99 = Percentile(variants[0].frameMs, 0.99);
    std::printf("%-30s %5s %7s %9s %9s %9s %9s %9s %12s\n", "frames of autopiloted play", "runs", "frames", "p50 ms",
                "p99 ms", "max ms", "p50 ratio", "p99 ratio", "end p90 ms");
    for (const Variant& v : variants) {
        const double p50 = Percentile(v.frameMs, 0.5), p99 = Percentile(v.frameMs, 0.99);
        const double top = *std::max_element(v.frameMs.begin(), v.frameMs.end());
        std::printf("%-30s %5d %7zu %9.4f %9.4f %9.3f %9.3f %9.3f %12.4f\n", v.name, v.runs, v.frameMs.size(), p50, p99,
                    top, p50 / base50, p99 / base99, Percentile(v.endMs, 0.9));
    }
    return 0;
}
