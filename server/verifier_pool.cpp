/*
 * Runs blocking verifications on a thread pool while the calling coroutine waits, and turns new
 * ones away once too many are in flight.
 */
#include "server/verifier.h"

namespace sb::server {

namespace asio = boost::asio;

namespace {

asio::awaitable<Verdict> Replay(const RunVerifier* v, std::string record, long long maxFrames) {
    co_return v->Verify(record, maxFrames);
}

}  // namespace

VerifierPool::VerifierPool(const RunVerifier* verifier, unsigned threads, unsigned maxQueued)
    : verifier_(verifier), pool_(threads == 0 ? 1 : threads), maxQueued_(maxQueued) {}

VerifierPool::~VerifierPool() { pool_.join(); }

asio::awaitable<std::optional<Verdict>> VerifierPool::Verify(std::string record, long long maxFrames) {
    if (!verifier_) co_return std::nullopt;
    // Counting before comparing leaves no gap between concurrent callers: with maxQueued_ 2, they
    // see 0, 1 and 2, and the third backs out.
    if (inFlight_.fetch_add(1) >= maxQueued_) {
        inFlight_.fetch_sub(1);
        co_return std::nullopt;
    }
    // Gives the place back even when the verification throws.
    struct Release {
        std::atomic<unsigned>& n;
        ~Release() { n.fetch_sub(1); }
    } release{inFlight_};
    // The replay runs on a pool thread; the caller resumes on its own executor.
    Verdict verdict =
        co_await asio::co_spawn(pool_, Replay(verifier_, std::move(record), maxFrames), asio::use_awaitable);
    co_return verdict;
}

}  // namespace sb::server
