// Redis for the server: pipelined connections on Asio coroutines, speaking the protocol through
// hiredis's reader and command formatter, and a client that finds each key's node in a cluster
// (CLUSTER SLOTS), follows MOVED and ASK, rides out a failover and can wait for replicas.
#pragma once

#include <hiredis/hiredis.h>

#include <boost/asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sb::server {

namespace asio = boost::asio;

// A reply tree owned as a whole; elements are raw pointers into it.
using Reply = std::shared_ptr<redisReply>;

// One command: its arguments, binary-safe.
using Command = std::vector<std::string>;

// Commands built outside coroutine bodies: gcc 12 miscompiles braced lists of strings in them.
template <class... A>
Command Cmd(A&&... a) {
    Command c;
    c.reserve(sizeof...(a));
    (c.emplace_back(std::forward<A>(a)), ...);
    return c;
}
template <class... C>
std::vector<Command> Cmds(C&&... c) {
    std::vector<Command> v;
    v.reserve(sizeof...(c));
    (v.push_back(std::forward<C>(c)), ...);
    return v;
}

// A failure to reach Redis or to get an answer in time (never a Redis error reply: those are
// replies of type REDIS_REPLY_ERROR).
class RedisUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Endpoint {
    std::string host;
    uint16_t port = 0;
    bool operator<(const Endpoint& o) const { return host != o.host ? host < o.host : port < o.port; }
    bool operator==(const Endpoint& o) const { return host == o.host && port == o.port; }
    std::string Text() const { return host + ":" + std::to_string(port); }
};

// "host:port" with a port in 1..65535; false for anything else.
bool ParseEndpoint(std::string_view text, Endpoint& out);

// The cluster slot of a key (CRC16 of its hash tag, or of the whole key without one).
unsigned KeySlot(std::string_view key);

// One TCP connection to one Redis server. Commands of concurrent callers share it: each call's
// commands go out in one write, in call order, and the replies are handed back in the same order.
// It connects on first use and again after a failure. Used from one thread (its executor's).
class RedisConnection : public std::enable_shared_from_this<RedisConnection> {
public:
    RedisConnection(asio::any_io_executor ex, Endpoint where);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Sends the commands and returns their replies; throws RedisUnavailable when the connection
    // fails or no answer comes within `timeout` (the connection is then closed and remade later).
    asio::awaitable<std::vector<Reply>> Exec(std::vector<Command> cmds, std::chrono::milliseconds timeout);

    const Endpoint& Where() const { return where_; }
    void Close();

private:
    struct Pending;
    void Kick();
    void Fail(const std::string& why);
    asio::awaitable<void> Connect();
    asio::awaitable<void> WriteLoop();
    asio::awaitable<void> ReadLoop();

    asio::any_io_executor ex_;
    Endpoint where_;
    asio::ip::tcp::socket socket_;
    redisReader* reader_ = nullptr;
    std::string out_;                             // formatted commands not yet written
    std::deque<std::shared_ptr<Pending>> queue_;  // callers waiting for replies, oldest first
    bool connected_ = false, connecting_ = false, writing_ = false, reading_ = false;
    uint64_t generation_ = 0;  // bumped by each failure: loops of an older socket stop
};

struct RedisOptions {
    std::vector<Endpoint> seeds;  // the node (single mode) or any nodes of the cluster
    bool cluster = false;
    std::chrono::milliseconds timeout{2000};   // one round trip
    std::chrono::milliseconds retryFor{8000};  // how long a call keeps retrying an unreachable node
    int waitReplicas = 0;                      // replicas a durable write waits for (WAIT)
    std::chrono::milliseconds waitTimeout{1000};
};

// What a durable write could not get: fewer replicas acknowledged it than asked for.
class NotReplicated : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's way to Redis, one per thread. Every call names one key: all keys of its commands
// must share that key's slot (hash tags), so the whole call runs on one node.
class RedisClient {
public:
    RedisClient(asio::any_io_executor ex, RedisOptions options);

    // Runs the commands on the node of `key` in one round trip and returns their replies. With
    // `durable`, the writes are also acknowledged by the configured number of replicas (WAIT on the
    // same connection) or NotReplicated is thrown. Redirects, failovers and restarts are retried for
    // `retryFor`; after that RedisUnavailable is thrown.
    asio::awaitable<std::vector<Reply>> Run(std::string_view key, std::vector<Command> cmds, bool durable = false);

    // Like Run with one command; the reply may be a Redis error reply.
    asio::awaitable<Reply> One(std::string_view key, Command cmd, bool durable = false);

    bool Cluster() const { return opt_.cluster; }
    // The node endpoints this client knows (the cluster's primaries after a refresh).
    std::vector<Endpoint> KnownNodes() const;

private:
    std::shared_ptr<RedisConnection> Conn(const Endpoint& e, bool forWrites);
    asio::awaitable<bool> RefreshSlots();
    Endpoint NodeFor(unsigned slot) const;

    asio::any_io_executor ex_;
    RedisOptions opt_;
    std::map<Endpoint, std::shared_ptr<RedisConnection>> reads_, writes_;
    std::vector<int> slotNode_;  // slot -> index in nodes_, -1 unknown
    std::vector<Endpoint> nodes_;
    bool refreshing_ = false;
};

// The text of a bulk or status reply ("" otherwise).
std::string ReplyText(const redisReply* r);
bool IsError(const redisReply* r);
bool IsNil(const redisReply* r);

}  // namespace sb::server
