// The leaderboard's HTTP API, version 1: routing, input checks, rate limits and the answers.
// Every text that reaches a Redis key is checked here first (ids, board names, tokens).
#pragma once

#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/redis.h"
#include "server/store.h"
#include "server/verifier.h"

namespace sb::server {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

struct Limits {
    size_t maxRecordBytes = 64 * 1024;    // a run record's body
    size_t maxJsonBytes = 1024;           // any other body
    long long maxFrames = 60 * 60 * 30;   // frames a replay may run (30 minutes at 60 per second)
    long long submitsPerMinute = 30;      // per player, across every server instance
    long long registrationsPerHour = 30;  // per address, across every server instance
    double requestsPerSecond = 200;       // per address and instance (burst: twice that)
    long long topMax = 100;
    long long aroundMax = 10;
};

struct ApiConfig {
    std::vector<std::string> boards{"Kq7TzX2mWbR9pLc4Vd"};
    Limits limits;
    long long runTtlSeconds = 3 * 86400;         // a run that is nobody's all-time best is kept this long
    std::chrono::milliseconds topCacheFor{200};  // a thread answers the same top-N from memory this long
};

// A token bucket per client address, shared by the threads of one server instance.
class AddressLimiter {
public:
    AddressLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}
    bool Allow(const std::string& address, double nowSeconds);

private:
    struct Bucket {
        double tokens, last;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    double rate_, burst_;
};

// Text checks, public for the tests.
bool IsBoardName(std::string_view s);    // 1..64 of letters, digits, _ and -
bool IsPlayerId(std::string_view s);     // 16 lowercase hex digits
bool IsRunId(std::string_view s);        // 32 lowercase hex digits
bool IsDisplayName(std::string_view s);  // 3..16 of letters, digits, space, _ and -; no space at either end
// The player id of a well-formed bearer token "<id>.<43 base64url>", or empty.
std::string TokenPlayer(std::string_view token);

class Api {
public:
    Api(const ApiConfig& config, RedisClient& redis, VerifierPool& verifier, AddressLimiter& limiter);

    // The largest body the request named by this method and target may carry.
    size_t BodyLimit(http::verb method, std::string_view target) const;
    static bool IsApiTarget(std::string_view target) { return target.substr(0, 4) == "/v1/" || target == "/v1"; }

    // Answers one API request from `peer` (the client's address). Never throws.
    asio::awaitable<Response> Handle(const Request& req, const std::string& peer);

private:
    struct Call;
    asio::awaitable<Response> Route(Call& call);
    asio::awaitable<Response> Register(Call& call);
    asio::awaitable<Response> Rename(Call& call);
    asio::awaitable<Response> Submit(Call& call);
    asio::awaitable<Response> Top(Call& call, const std::string& board);
    asio::awaitable<Response> Around(Call& call, const std::string& board);
    asio::awaitable<Response> PlayerBest(Call& call, const std::string& board, const std::string& id);
    asio::awaitable<Response> RunRecord(Call& call, const std::string& id);
    asio::awaitable<std::optional<PlayerRow>> Authenticate(Call& call);

    struct CachedTop {
        std::string body;
        std::chrono::steady_clock::time_point at;
    };
    std::unordered_map<std::string, CachedTop> topCache_;  // this thread's, by board, period and n
    const ApiConfig& config_;
    RedisClient& redis_;
    Store store_;
    VerifierPool& verifier_;
    AddressLimiter& limiter_;
};

}  // namespace sb::server
