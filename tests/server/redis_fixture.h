// Redis servers for the server's tests: started on free loopback ports in a folder of their own,
// each by its own process, and killed or stopped by PID. Never a fixed port.
#pragma once

#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sb::test {

// Under the sanitizers a replay runs some twenty times slower, in the game and in the server's
// verification workers alike: the fault tests send a smaller load, and the game-against-server
// tests (whose sessions end within 5 s of their last run, before a sanitized server has replayed
// what they send) run in the other builds only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A loopback port nothing listens on right now.
inline uint16_t FreePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// Starts a program with its output in `logFile`; its PID, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& logFile) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// One command over a short-lived connection; the reply as text (integers in decimal), or
// "(unreachable)".
inline std::string RedisQuery(uint16_t port, const std::vector<std::string>& args) {
    timeval tv{2, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, tv);
    if (!c || c->err) {
        if (c) redisFree(c);
        return "(unreachable)";
    }
    redisSetTimeout(c, tv);
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data()));
    std::string out = "(unreachable)";
    if (r) {
        if (r->type == REDIS_REPLY_INTEGER)
            out = std::to_string(r->integer);
        else if (r->type == REDIS_REPLY_ARRAY)
            out = std::to_string(r->elements);
        else if (r->type == REDIS_REPLY_NIL)
            out = "(nil)";
        else
            out = std::string(r->str, r->len);
        freeReplyObject(r);
    }
    redisFree(c);
    return out;
}

// The keys of the database matching `pattern`.
inline std::vector<std::string> RedisKeys(uint16_t port, const std::string& pattern) {
    std::vector<std::string> keys;
    timeval tv{2, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, tv);
    if (!c || c->err) {
        if (c) redisFree(c);
        return keys;
    }
    auto* r = static_cast<redisReply*>(redisCommand(c, "KEYS %s", pattern.c_str()));
    if (r && r->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i < r->elements; ++i) keys.emplace_back(r->element[i]->str, r->element[i]->len);
    if (r) freeReplyObject(r);
    redisFree(c);
    return keys;
}

class RedisProcess {
public:
    RedisProcess() = default;
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;
    ~RedisProcess() { Kill(); }

    // A server with an append-only file flushed on every write, in `dir`, on a free port (or
    // `port`). False when it did not answer within a few seconds.
    bool Start(const std::string& dir, std::vector<std::string> extra = {}, uint16_t port = 0) {
        dir_ = dir;
        extra_ = std::move(extra);
        ::mkdir(dir_.c_str(), 0755);
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = port ? port : FreePort();
            if (Launch()) return true;
            Kill();
            if (port) break;
        }
        return false;
    }
    // Kills it outright (SIGKILL): what the disk holds is what survives.
    void Kill() { Signal(SIGKILL); }
    // Starts it again on the same port and folder.
    bool Restart() {
        Kill();
        return Launch();
    }
    uint16_t Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    const std::string& Dir() const { return dir_; }
    bool Running() const { return pid_ > 0; }

private:
    bool Launch() {
        std::vector<std::string> args = {"redis-server",
                                         "--port",
                                         std::to_string(port_),
                                         "--bind",
                                         "127.0.0.1",
                                         "--save",
                                         "",
                                         "--appendonly",
                                         "yes",
                                         "--appendfsync",
                                         "always",
                                         "--dir",
                                         dir_,
                                         "--protected-mode",
                                         "no"};
        args.insert(args.end(), extra_.begin(), extra_.end());
        pid_ = Spawn(args, dir_ + "/redis.log");
        if (pid_ < 0) return false;
        for (int i = 0; i < 200; ++i) {
            if (RedisQuery(port_, {"PING"}) == "PONG") return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    void Signal(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::string dir_;
    std::vector<std::string> extra_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// Six nodes on loopback: three primaries, each with one replica, in sync before Start returns.
class RedisCluster {
public:
    bool Start(const std::string& dir) {
        ::mkdir(dir.c_str(), 0755);
        std::vector<std::string> create = {"redis-cli", "--cluster", "create"};
        for (int i = 0; i < 6; ++i) {
            const std::string d = dir + "/node" + std::to_string(i);
            if (!nodes_[i].Start(
                    d, {"--cluster-enabled", "yes", "--cluster-config-file", "nodes.conf", "--cluster-node-timeout",
                        "1000", "--cluster-replica-validity-factor", "0", "--appendfsync", "everysec",
                        // A node back from a kill syncs from its primary at once, not after 5 s.
                        "--repl-diskless-sync-delay", "0"}))
                return false;
            create.push_back("127.0.0.1:" + std::to_string(nodes_[i].Port()));
        }
        create.insert(create.end(), {"--cluster-replicas", "1", "--cluster-yes"});
        const pid_t pid = Spawn(create, dir + "/create.log");
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        return WaitHealthy(std::chrono::seconds(20));
    }
    // Every live node says the cluster is ok and every live replica's link to its primary is up.
    bool WaitHealthy(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            bool ok = true;
            for (auto& n : nodes_) {
                if (!n.Running()) continue;
                const std::string info = RedisQuery(n.Port(), {"CLUSTER", "INFO"});
                const std::string repl = RedisQuery(n.Port(), {"INFO", "replication"});
                if (info.find("cluster_state:ok") == std::string::npos ||
                    (repl.find("role:slave") != std::string::npos &&
                     repl.find("master_link_status:up") == std::string::npos))
                    ok = false;
            }
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    RedisProcess& Node(int i) { return nodes_[i]; }
    // The node serving `slot` as primary now, or -1.
    int PrimaryOf(unsigned slot) {
        for (int i = 0; i < 6; ++i) {
            if (!nodes_[i].Running()) continue;
            const std::string repl = RedisQuery(nodes_[i].Port(), {"INFO", "replication"});
            if (repl.find("role:master") == std::string::npos) continue;
            const std::string nodes = RedisQuery(nodes_[i].Port(), {"CLUSTER", "NODES"});
            // The line of "myself" lists its slot ranges.
            auto me = nodes.find("myself");
            if (me == std::string::npos) continue;
            const auto lineEnd = nodes.find('\n', me);
            me = nodes.rfind('\n', me);
            me = me == std::string::npos ? 0 : me + 1;
            const std::string line = nodes.substr(me, lineEnd - me);
            size_t pos = 0;
            int field = 0;
            while (pos < line.size()) {
                const auto sp = std::min(line.find(' ', pos), line.size());
                const std::string tok = line.substr(pos, sp - pos);
                if (field >= 8 && tok[0] != '[') {
                    const auto dash = tok.find('-');
                    try {
                        const unsigned lo = static_cast<unsigned>(std::stoul(tok.substr(0, dash)));
                        const unsigned hi =
                            dash == std::string::npos ? lo : static_cast<unsigned>(std::stoul(tok.substr(dash + 1)));
                        if (slot >= lo && slot <= hi) return i;
                    } catch (...) {
                    }
                }
                ++field;
                pos = sp + 1;
            }
        }
        return -1;
    }

    // The running node that replicates node `primary`, or -1.
    int ReplicaOf(int primary) {
        const std::string port = "master_port:" + std::to_string(nodes_[primary].Port()) + "\r";
        for (int i = 0; i < 6; ++i)
            if (i != primary && nodes_[i].Running() &&
                RedisQuery(nodes_[i].Port(), {"INFO", "replication"}).find(port) != std::string::npos)
                return i;
        return -1;
    }

private:
    RedisProcess nodes_[6];
};

}  // namespace sb::test
