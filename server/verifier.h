// Checking a submitted run by replaying it: the verdict, the interface, and a pool of threads
// that runs verifications off the network threads.
#pragma once

#include <atomic>
#include <boost/asio.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb::server {

struct Verdict {
    // kUnavailable: no verdict now (no worker, or it took too long): the client may send again.
    enum class Outcome { kMatch, kMismatch, kBadRecord, kUnsupportedVersion, kTooLong, kUnavailable };
    Outcome outcome = Outcome::kBadRecord;
    long long claimedScore = 0, replayedScore = 0, frames = 0;
    std::string message;  // why a record is refused, one line
    // On a match, one text per claimed run (in order, the submitted run last) naming the play up to
    // that run's end by what the replay checked (state checksums and results), not by the bytes:
    // the same play in a record with other bytes has the same names.
    std::vector<std::string> fingerprints;
    double replayMs = 0;  // the replay's own time, without the wait for a worker
};

class RunVerifier {
public:
    virtual ~RunVerifier() = default;
    // Replays the record (at most `maxFrames` frames) and compares its result with the one it
    // claims. Called from several threads at once.
    virtual Verdict Verify(std::string_view record, long long maxFrames) const = 0;
};

// The game's own replay: in `workers` processes of `workerExe --verify-worker`, one record at a
// time each, or with no workers in this process under one lock.
std::unique_ptr<RunVerifier> MakeReplayVerifier(unsigned workers, const std::string& workerExe);
// The worker's loop (--verify-worker): requests on standard input, verdicts on standard output.
int RunVerifyWorker();

class VerifierPool {
public:
    // `verifier` may be null: every verification is then unavailable.
    VerifierPool(const RunVerifier* verifier, unsigned threads, unsigned maxQueued);
    ~VerifierPool();

    // Waits for the verifications under way.
    void Join() { pool_.join(); }
    bool Available() const { return verifier_ != nullptr; }
    // The verdict, or nothing when `maxQueued` verifications are already waiting or running.
    boost::asio::awaitable<std::optional<Verdict>> Verify(std::string record, long long maxFrames);

private:
    const RunVerifier* verifier_;
    boost::asio::thread_pool pool_;
    unsigned maxQueued_;
    std::atomic<unsigned> inFlight_{0};
};

}  // namespace sb::server
