// HTTP for the online leaderboard client: requests start at once and their answers are collected
// later, so the caller never waits on the network. The desktop sends them from a worker thread
// (libcurl); the web page through the browser's fetch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sb::online {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::string contentType;  // sent when the body is not empty
    std::string bearer;       // the player's token, sent as "Authorization: Bearer ..." when set
};

struct HttpResponse {
    int status = 0;     // 0: no answer (no connection, timed out, cut short)
    std::string body;   // at most kMaxBody bytes; a longer answer is no answer
    std::string error;  // why there was no answer
};

class HttpTransport {
public:
    // The largest answer kept: a run's record for watching is the longest the server gives.
    static constexpr std::size_t kMaxBody = 1 << 20;
    // A request that gets no answer in this time gets none.
    static constexpr long kTimeoutMs = 10000;
    static constexpr long kConnectTimeoutMs = 3000;

    virtual ~HttpTransport() = default;
    // Starts `request`; its answer comes back from Poll under `id`. Never waits on the network.
    virtual void Send(uint64_t id, HttpRequest request) = 0;
    // Appends the answers that arrived since the last call. Never waits on the network.
    virtual void Poll(std::vector<std::pair<uint64_t, HttpResponse>>& out) = 0;
};

// The platform's transport: libcurl on a worker thread, or the browser's fetch.
std::unique_ptr<HttpTransport> MakeHttpTransport();

}  // namespace sb::online
