// switchback-server: the leaderboard service. Options in Usage() below.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "server/http_server.h"

namespace {

// The defaults here are written by hand and must be changed together with ServerConfig and the
// code after the option loop. --verify-worker is accepted by main() but not listed.
const char* kUsage = R"(usage: switchback-server [options]
  --listen HOST:PORT         address to listen on (default 127.0.0.1:8080; port 0 picks a free one)
  --cert FILE --key FILE     serve HTTPS with this certificate chain and private key (PEM)
  --plain-public             allow plain HTTP on an address other than loopback
  --redis HOST:PORT          a Redis server, or with --cluster any node of the cluster (repeatable;
                             default 127.0.0.1:6379)
  --cluster                  Redis Cluster: keys by slot, MOVED/ASK followed, failovers waited out
  --replicas N               replicas that must acknowledge each stored score (WAIT; default 0,
                             1 with --cluster)
  --threads N                network threads (default 1)
  --verify-workers N         processes replaying submitted runs, one run at a time each (default one
                             per core; 0: in the server's own process, one at a time)
  --web DIR                  serve the web page's files from DIR at every path outside /v1/
  --boards A,B,...           the leaderboard ids accepted (default Kq7TzX2mWbR9pLc4Vd)
  --max-record-bytes N       largest run record accepted (default 131072)
  --max-frames N             longest replay run, in frames (default 216000: an hour)
  --submits-per-minute N     per player (default 30)
  --registrations-per-hour N per address (default 30)
  --requests-per-second N    per address and server instance (default 200)
  --top-cache-ms N           a thread answers the same top-N from memory for N ms (default 200; 0: never)
  --quiet                    no access log
)";

// The whole text has to be one number within lo to hi. "12x" fails because parsing stops before
// the end, and "+5" or " 5" fails because from_chars skips neither sign nor space. out may be
// written even when the range check fails, so use it only after true.
bool Number(const char* text, long long lo, long long hi, long long& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end && p != text && out >= lo && out <= hi;
}

}  // namespace

// Reads the options into a ServerConfig, starts the server and sleeps until a stop signal. It
// exits with 2 for a bad option or configuration, 1 when the server cannot start, and 0 after
// --help or a normal stop.
int main(int argc, char** argv) {
    using namespace sb::server;
    ServerConfig c;
    bool replicasGiven = false;
    // One replay per core at a time: a submission waits for a worker only when every core is busy.
    unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i past the value, so the loop does not read it as an option.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // The range given by each caller also keeps the casts below from losing digits: 0 to 256
        // fits unsigned, for instance.
        auto number = [&](long long lo, long long hi) {
            const char* v = value();
            long long n = 0;
            if (!Number(v, lo, hi, n)) {
                std::fprintf(stderr, "bad value for %s: %s\n", a.c_str(), v);
                std::exit(2);
            }
            return n;
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--listen") {
            const std::string v = value();
            // The last colon divides host from port, which leaves an IPv6 address whole.
            // "[::1]:8080" gives the host "[::1]" and port 8080, and the brackets then come off
            // because the address parser wants "::1".
            const auto colon = v.rfind(':');
            long long port = -1;
            if (colon == std::string::npos || colon == 0 || !Number(v.c_str() + colon + 1, 0, 65535, port)) {
                std::fprintf(stderr, "bad value for --listen: %s\n", v.c_str());
                return 2;
            }
            c.host = v.substr(0, colon);
            if (c.host.size() > 2 && c.host.front() == '[' && c.host.back() == ']')
                c.host = c.host.substr(1, c.host.size() - 2);
            c.port = static_cast<uint16_t>(port);
        } else if (a == "--cert") {
            c.certFile = value();
        } else if (a == "--key") {
            c.keyFile = value();
        } else if (a == "--plain-public") {
            c.plainPublic = true;
        } else if (a == "--redis") {
            Endpoint e;
            const char* v = value();
            if (!ParseEndpoint(v, e)) {
                std::fprintf(stderr, "bad value for --redis: %s\n", v);
                return 2;
            }
            // Each --redis adds one more address to try.
            c.redis.seeds.push_back(e);
        } else if (a == "--cluster") {
            c.redis.cluster = true;
        } else if (a == "--replicas") {
            c.redis.waitReplicas = static_cast<int>(number(0, 16));
            // Remembers that a number was given, so "--cluster --replicas 0" keeps its 0 in
            // whichever order the two options come.
            replicasGiven = true;
        } else if (a == "--threads") {
            c.threads = static_cast<unsigned>(number(1, 256));
        } else if (a == "--verify-workers") {
            workers = static_cast<unsigned>(number(0, 256));
        } else if (a == "--verify-worker") {
            // Turns the process into a verify worker at once: options after this one are not read
            // and no server is started.
            return RunVerifyWorker();
        } else if (a == "--web") {
            c.webRoot = value();
        } else if (a == "--boards") {
            // The given list replaces the default board, and a later --boards replaces an earlier
            // one.
            c.api.boards.clear();
            std::string list = value();
            size_t start = 0;
            // For "A,B" the first pass takes "A" and moves start to 2; the second finds no comma,
            // takes "B" and sets start to 4, past the end. An empty piece, as after a final comma,
            // is kept for ConfigProblem() to judge.
            while (start <= list.size()) {
                const size_t comma = std::min(list.find(',', start), list.size());
                c.api.boards.push_back(list.substr(start, comma - start));
                start = comma + 1;
            }
        } else if (a == "--max-record-bytes") {
            c.api.limits.maxRecordBytes = static_cast<size_t>(number(64, 16 * 1024 * 1024));
        } else if (a == "--max-frames") {
            c.api.limits.maxFrames = number(1, 100000000);
        } else if (a == "--submits-per-minute") {
            c.api.limits.submitsPerMinute = number(1, 1000000000);
        } else if (a == "--registrations-per-hour") {
            c.api.limits.registrationsPerHour = number(1, 1000000000);
        } else if (a == "--requests-per-second") {
            c.api.limits.requestsPerSecond = static_cast<double>(number(1, 1000000000));
        } else if (a == "--top-cache-ms") {
            c.api.topCacheFor = std::chrono::milliseconds(number(0, 60000));
        } else if (a == "--quiet") {
            c.accessLog = false;
        } else {
            std::fprintf(stderr, "unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    // Filled in after the loop, so the default address is not mixed with given ones.
    if (c.redis.seeds.empty()) c.redis.seeds.push_back({"127.0.0.1", 6379});
    if (c.redis.cluster && !replicasGiven) c.redis.waitReplicas = 1;
    // Start() makes the same check, but here a bad configuration ends with status 2 before
    // anything is created.
    if (const std::string problem = ConfigProblem(c); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    // Zero worker processes still needs one thread in the pool, which then replays in this
    // process.
    c.verifyThreads = workers == 0 ? 1 : workers;
    char self[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. If it
    // fails, argv[0] stands in.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
    // Declared before the server so that it is destroyed after it: the server keeps only the
    // pointer.
    const auto verifier = MakeReplayVerifier(workers, exe);
    if (!verifier) std::fprintf(stderr, "this build cannot replay runs: every submission is refused\n");
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The server's threads inherit the mask: the signals reach only the sigwait below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the other side has closed then returns an error and does not
    // end the process.
    signal(SIGPIPE, SIG_IGN);
    Server server(c, verifier.get());
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // An IPv6 host gets its brackets back, so the printed address works as a URL. Port() gives the
    // real port when 0 was asked for.
    std::printf("listening on %s://%s:%u\n", server.Tls() ? "https" : "http",
                c.host.find(':') != std::string::npos ? ("[" + c.host + "]").c_str() : c.host.c_str(),
                static_cast<unsigned>(server.Port()));
    // Into a pipe, stdout is buffered in blocks; without the flush, a program waiting for this
    // line would not see it.
    std::fflush(stdout);
    int sig = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives, while the server's threads do the
    // work.
    sigwait(&stopSignals, &sig);
    server.Stop();
    return 0;
}
