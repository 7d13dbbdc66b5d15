// The game's replay as the server's verifier. A replay uses the engine's one current world and the
// game's process-wide singletons, so a process verifies one record at a time: the server runs its
// verifications in worker processes (this same binary started with --verify-worker), one record
// at a time each, or, with no workers, in its own process under one lock.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/replay.h"
#include "app/run_record.h"
#include "platform/engine/log.h"
#include "server/crypto.h"
#include "server/verifier.h"

extern char** environ;

namespace sb::server {

namespace {

constexpr const char kRefusedPrefix[] = "bad run record: ";

std::string WithoutPrefix(std::string s) {
    if (s.rfind(kRefusedPrefix, 0) == 0) s.erase(0, sizeof kRefusedPrefix - 1);
    return s;
}

// Per claimed run: a hash of the state checksums up to its end and of every result up to it.
std::vector<std::string> Fingerprints(const RunRecord& record) {
    std::vector<std::string> out;
    std::string text;
    size_t checkpoints = 0;
    for (const RecordedRun& run : record.runs) {
        const size_t upTo =
            std::min<size_t>(record.checkpoints.size(), (run.endFrame + 1) / RunRecord::kCheckpointInterval);
        for (; checkpoints < upTo; ++checkpoints) text += std::to_string(record.checkpoints[checkpoints]) + ",";
        const RunResult& r = run.result;
        text += "|" + std::to_string(run.endFrame) + ":" + std::to_string(r.score) + ":" + std::to_string(r.gems) +
                ":" + std::to_string(r.themeSwitches) + ":" + r.cause + ":" + std::to_string(r.frames) + ":" +
                (r.continued ? "1" : "0") + "|";
        out.push_back(Sha256Hex(text).substr(0, 32));
    }
    return out;
}

// One verification in this process; callers hold the process's replay lock.
Verdict ReplayHere(std::string_view bytes, long long maxFrames) {
    using O = Verdict::Outcome;
    RunRecord record;
    std::string error;
    if (!ParseRunRecord(bytes, record, error)) {
        const bool version = error.find("version") != std::string::npos;
        return {version ? O::kUnsupportedVersion : O::kBadRecord, 0, 0, 0, WithoutPrefix(error), {}};
    }
    if (static_cast<long long>(record.frames()) > maxFrames)
        return {O::kTooLong, 0, 0, static_cast<long long>(record.frames()), "", {}};
    if (record.runs.empty()) return {O::kBadRecord, 0, 0, 0, "the record holds no finished run", {}};
    VerifyLimits limits;
    limits.maxFrames = static_cast<uint32_t>(maxFrames);
    const Verification v = VerifyRun(record, limits);
    if (v.refused) {
        // Another game version or content, or a start state this build cannot set up.
        const bool version = v.error.find("version") != std::string::npos;
        return {version ? O::kUnsupportedVersion : O::kBadRecord, 0, 0, 0, WithoutPrefix(v.error), {}};
    }
    const long long claimed = record.runs.back().result.score;
    if (v.match) {
        Verdict ok{O::kMatch, claimed, claimed, v.framesReplayed, "", {}};
        ok.fingerprints = Fingerprints(record);
        return ok;
    }
    // The first run that differs says what the claim got wrong; without one, the state parted.
    for (const RunVerdict& r : v.runs)
        if (!r.match)
            return {O::kMismatch,
                    r.claimed.score,
                    r.replayedRun ? r.replayed.score : 0,
                    v.framesReplayed,
                    r.replayedRun ? "" : "the replay never reached this run's end",
                    {}};
    return {O::kMismatch,
            claimed,
            claimed,
            v.framesReplayed,
            "the replay parts from the record at frame " + std::to_string(v.firstDifferingFrame),
            {}};
}

std::mutex& ReplayLock() {
    static std::mutex m;
    return m;
}

// ReplayHere with its own time in the verdict.
Verdict TimedReplay(std::string_view bytes, long long maxFrames) {
    const auto start = std::chrono::steady_clock::now();
    Verdict v = ReplayHere(bytes, maxFrames);
    v.replayMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return v;
}

class InProcessVerifier : public RunVerifier {
public:
    Verdict Verify(std::string_view record, long long maxFrames) const override {
        std::lock_guard<std::mutex> lock(ReplayLock());
        return TimedReplay(record, maxFrames);
    }
};

bool WriteAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = ::write(fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        c += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads exactly n bytes; with a deadline (ms since the steady clock's epoch, 0: none).
bool ReadAll(int fd, void* p, size_t n, std::chrono::steady_clock::time_point deadline = {}) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
        if (deadline != std::chrono::steady_clock::time_point{}) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd pfd{fd, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
        }
        const ssize_t r = ::read(fd, c, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        c += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The wire between the server and a worker: a request is {u64 maxFrames, u64 size, bytes}; a
// verdict is {u64 outcome, i64 claimed, i64 replayed, i64 frames, u64 size, u64 count, u64 replay
// time in microseconds}, then the message and the fingerprints.
struct WireVerdict {
    uint64_t outcome;
    int64_t claimed, replayed, frames;
    uint64_t messageSize, fingerprints;  // then the message, then 32 characters per fingerprint
    uint64_t replayMicros;
};

class WorkerVerifier : public RunVerifier {
public:
    WorkerVerifier(std::string exe, unsigned count, std::chrono::milliseconds timeout)
        : exe_(std::move(exe)), timeout_(timeout), workers_(count) {
        // A replay builds and drops a world of many small objects; with glibc's per-thread cache
        // of freed blocks raised from 7 to 65000 a size, those go back and forth without the
        // allocator's slower paths (about 8 % of a replay). Allocation does not change what a
        // replay computes. A setting the operator gave is kept.
        bool tuned = false;
        for (char** e = environ; *e; ++e) {
            tuned = tuned || std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0;
            env_.push_back(*e);
        }
        if (!tuned) env_.push_back(kWorkerTunables);
        env_.push_back(nullptr);
        for (Worker& w : workers_) Spawn(w);
    }
    ~WorkerVerifier() override {
        for (Worker& w : workers_) Stop(w);
    }

    Verdict Verify(std::string_view record, long long maxFrames) const override {
        Worker* w = Take();
        Verdict v = Ask(*w, record, maxFrames);
        Give(w);
        return v;
    }

private:
    struct Worker {
        pid_t pid = -1;
        int to = -1, from = -1;
        bool busy = false;
    };

    void Spawn(Worker& w) const {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        const char* argv[] = {exe_.c_str(), "--verify-worker", nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, exe_.c_str(), &fa, nullptr, const_cast<char* const*>(argv),
                                   const_cast<char* const*>(env_.data()));
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        if (rc != 0) {
            ::close(in[1]);
            ::close(out[0]);
            std::fprintf(stderr, "cannot start a verification worker (%s): %s\n", exe_.c_str(), std::strerror(rc));
            return;
        }
        w.pid = pid;
        w.to = in[1];
        w.from = out[0];
    }

    static void Stop(Worker& w) {
        if (w.to >= 0) ::close(w.to);
        if (w.from >= 0) ::close(w.from);
        if (w.pid > 0) {
            ::kill(w.pid, SIGKILL);
            int status = 0;
            ::waitpid(w.pid, &status, 0);
        }
        w = Worker{};
    }

    Worker* Take() const {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            for (Worker& w : workers_)
                if (!w.busy) {
                    w.busy = true;
                    return &w;
                }
            freed_.wait(lock);
        }
    }
    void Give(Worker* w) const {
        std::lock_guard<std::mutex> lock(mutex_);
        w->busy = false;
        freed_.notify_one();
    }

    Verdict Ask(Worker& w, std::string_view record, long long maxFrames) const {
        using O = Verdict::Outcome;
        if (w.pid <= 0) Spawn(w);
        if (w.pid <= 0) return {O::kUnavailable, 0, 0, 0, "no verification worker", {}};
        const uint64_t head[2] = {static_cast<uint64_t>(maxFrames), record.size()};
        WireVerdict wv{};
        std::string message;
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        bool ok = WriteAll(w.to, head, sizeof head) && WriteAll(w.to, record.data(), record.size()) &&
                  ReadAll(w.from, &wv, sizeof wv, deadline) && wv.messageSize < 4096 && wv.outcome <= 5 &&
                  wv.fingerprints < 100000;
        std::string prints;
        if (ok) {
            message.resize(wv.messageSize);
            prints.resize(wv.fingerprints * 32);
            ok = ReadAll(w.from, message.data(), message.size(), deadline) &&
                 ReadAll(w.from, prints.data(), prints.size(), deadline);
        }
        if (!ok) {
            // A worker that died on the record, or took too long: replace it.
            const bool late = std::chrono::steady_clock::now() >= deadline;
            Stop(w);
            Spawn(w);
            std::fprintf(stderr, "a verification worker %s\n", late ? "took too long" : "failed on a record");
            if (late) return {O::kUnavailable, 0, 0, 0, "verification took too long", {}};
            return {O::kBadRecord, 0, 0, 0, "the replay of this record failed", {}};
        }
        Verdict v{static_cast<O>(wv.outcome), wv.claimed, wv.replayed, wv.frames, message, {}};
        v.replayMs = static_cast<double>(wv.replayMicros) / 1000.0;
        for (size_t i = 0; i < wv.fingerprints; ++i) v.fingerprints.push_back(prints.substr(i * 32, 32));
        return v;
    }

    static constexpr const char* kWorkerTunables = "GLIBC_TUNABLES=glibc.malloc.tcache_count=65000";

    std::string exe_;
    std::vector<const char*> env_;  // the workers' environment
    std::chrono::milliseconds timeout_;
    mutable std::mutex mutex_;
    mutable std::condition_variable freed_;
    mutable std::vector<Worker> workers_;
};

}  // namespace

std::unique_ptr<RunVerifier> MakeReplayVerifier(unsigned workers, const std::string& workerExe) {
    Log::SetQuiet(true);
    if (workers == 0) return std::make_unique<InProcessVerifier>();
    return std::make_unique<WorkerVerifier>(workerExe, workers, std::chrono::seconds(20));
}

int RunVerifyWorker() {
    Log::SetQuiet(true);
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
        uint64_t head[2];
        if (!ReadAll(0, head, sizeof head) || head[1] > (64u << 20)) return 0;
        std::string record(head[1], '\0');
        if (!ReadAll(0, record.data(), record.size())) return 0;
        const Verdict v = TimedReplay(record, static_cast<long long>(head[0]));
        const WireVerdict wv{static_cast<uint64_t>(v.outcome),
                             v.claimedScore,
                             v.replayedScore,
                             v.frames,
                             std::min<uint64_t>(v.message.size(), 4000),
                             v.fingerprints.size(),
                             static_cast<uint64_t>(v.replayMs * 1000.0)};
        std::string prints;
        for (const std::string& f : v.fingerprints) prints += f;
        if (!WriteAll(1, &wv, sizeof wv) || !WriteAll(1, v.message.data(), wv.messageSize) ||
            !WriteAll(1, prints.data(), prints.size()))
            return 0;
    }
}

}  // namespace sb::server
