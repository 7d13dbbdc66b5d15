// The server: listeners, one event loop per thread, each with its own Redis connections and API;
// HTTP/1.1 with keep-alive, optionally TLS; the web page's files from a folder beside the API.
#pragma once

#include <boost/asio/ssl.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/api.h"
#include "server/redis.h"
#include "server/verifier.h"

namespace sb::server {

struct ServerConfig {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;           // 0: any free port (Port() says which)
    bool plainPublic = false;       // plain HTTP on an address other than loopback, when asked for
    std::string certFile, keyFile;  // both: HTTPS
    std::string webRoot;            // serve these files at the other paths
    unsigned threads = 1, verifyThreads = 1, verifyQueue = 256;
    unsigned maxConnectionsPerAddress = 128;
    std::chrono::milliseconds headerTimeout{10000}, bodyTimeout{10000}, writeTimeout{10000};
    bool accessLog = true;
    RedisOptions redis;
    ApiConfig api;
};

// A configuration the server refuses to start with, and why (empty when fine).
std::string ConfigProblem(const ServerConfig& c);

class Server {
public:
    // `verifier` (may be null: submissions are then refused) outlives the server.
    Server(ServerConfig config, const RunVerifier* verifier);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens and starts the threads; throws std::runtime_error when it cannot listen.
    void Start();
    uint16_t Port() const { return port_; }
    bool Tls() const { return tls_ != nullptr; }
    // Stops accepting, ends the threads' loops and joins them.
    void Stop();

    // Counts connections per client address (shared by the threads).
    bool OpenConnection(const std::string& address);
    void CloseConnection(const std::string& address);

    struct Worker;

private:
    asio::awaitable<void> AcceptLoop();

    ServerConfig config_;
    VerifierPool verifier_;
    AddressLimiter limiter_;
    std::unique_ptr<asio::ssl::context> tls_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
    uint16_t port_ = 0;
    std::mutex connMutex_;
    std::unordered_map<std::string, unsigned> connections_;
    bool started_ = false;
};

}  // namespace sb::server
