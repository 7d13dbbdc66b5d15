/*
 * Talks to one Redis server or to a cluster from coroutines on a single event loop.
 * RedisClient::Run() picks a node by the key's slot, sends the batch over a RedisConnection and
 * follows redirects or retries until its deadline. A connection pipelines the batches of many
 * callers: Exec() appends bytes to out_ and an entry to queue_, one loop writes, another matches
 * replies to entries in order. Nothing here is locked, so a client and its connections must be
 * used from their own loop's thread.
 */
#include "server/redis.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <charconv>
#include <cstdlib>

namespace sb::server {

using asio::use_awaitable;
using namespace asio::experimental::awaitable_operators;

// Splits at the last colon, so "::1:6379" gives the host "::1". A missing host, port 0, a port
// above 65535 or trailing text is refused, and out is then left unchanged.
bool ParseEndpoint(std::string_view text, Endpoint& out) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    unsigned port = 0;
    const char* b = text.data() + colon + 1;
    const char* e = text.data() + text.size();
    auto [p, ec] = std::from_chars(b, e, port);
    if (ec != std::errc() || p != e || port == 0 || port > 65535) return false;
    out.host = std::string(text.substr(0, colon));
    out.port = static_cast<uint16_t>(port);
    return true;
}

namespace {

// The bitwise CRC-16 that Redis Cluster uses for keys: polynomial 0x1021, starting from 0. It has
// to agree with the servers, or keys would be sent to the wrong node.
uint16_t Crc16(std::string_view s) {
    uint16_t crc = 0;
    for (unsigned char c : s) {
        crc ^= static_cast<uint16_t>(c << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
    }
    return crc;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// If the key has a non-empty part in braces, only that part is hashed, so "{ab}:1" and "{ab}:2"
// both hash "ab" and share a slot. "{}x" is hashed whole. The mask gives 0 to 16383.
unsigned KeySlot(std::string_view key) {
    const auto open = key.find('{');
    if (open != std::string_view::npos) {
        const auto close = key.find('}', open + 1);
        if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
    }
    return Crc16(key) & 16383u;
}

// Copies by length, so text with zero bytes stays whole. Integers, arrays and null give an empty
// string.
std::string ReplyText(const redisReply* r) {
    if (!r) return {};
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        return std::string(r->str, r->len);
    return {};
}
bool IsError(const redisReply* r) { return r && r->type == REDIS_REPLY_ERROR; }
bool IsNil(const redisReply* r) { return !r || r->type == REDIS_REPLY_NIL; }

// ---------------------------------------------------------------------------------------------
// One connection.

struct RedisConnection::Pending {
    explicit Pending(const asio::any_io_executor& ex) : timer(ex) {}
    // How many replies the batch still in flight must collect before its caller is woken: one for
    // each command.
    size_t expected = 0;
    std::vector<Reply> replies;
    bool done = false;
    std::string error;
    // Serves as both time limit and wake-up call: cancelling it resumes the Exec() that waits on
    // it, which then looks at done and error.
    asio::steady_timer timer;
};

RedisConnection::RedisConnection(asio::any_io_executor ex, Endpoint where)
    : ex_(std::move(ex)), where_(std::move(where)), socket_(ex_), reader_(redisReaderCreate()) {}

RedisConnection::~RedisConnection() {
    if (reader_) redisReaderFree(reader_);
}

void RedisConnection::Close() { Fail("closed"); }

// Drops the connection and fails every waiting caller. The object stays usable: the next Exec()
// connects again.
void RedisConnection::Fail(const std::string& why) {
    // Loops suspended on the old socket compare this with the number they saved and leave without
    // touching the new state.
    ++generation_;
    boost::system::error_code ignored;
    socket_.close(ignored);
    // connecting_ is left alone, because a Connect() still under way clears it itself.
    connected_ = writing_ = reading_ = false;
    out_.clear();
    // The old reader may hold half a reply, which must not run into the bytes of the next
    // connection.
    redisReaderFree(reader_);
    reader_ = redisReaderCreate();
    auto waiting = std::move(queue_);
    queue_.clear();
    for (auto& p : waiting) {
        // done is set before the cancel, so that the woken Exec() can tell this from a
        // cancellation by its own caller.
        p->done = true;
        p->error = why;
        p->timer.cancel();
    }
}

// Starts whatever is needed and not yet running, so it may be called at any time. The flags allow
// one writer and one reader at once; two writes on one socket could mix their bytes. Before a
// connection exists, commands wait in out_ until Connect() calls this again.
void RedisConnection::Kick() {
    auto self = shared_from_this();
    if (!connected_) {
        if (!connecting_ && !queue_.empty()) {
            connecting_ = true;
            asio::co_spawn(
                ex_, [self]() { return self->Connect(); }, asio::detached);
        }
        return;
    }
    if (!writing_ && !out_.empty()) {
        writing_ = true;
        asio::co_spawn(
            ex_, [self]() { return self->WriteLoop(); }, asio::detached);
    }
    if (!reading_ && !queue_.empty()) {
        reading_ = true;
        asio::co_spawn(
            ex_, [self]() { return self->ReadLoop(); }, asio::detached);
    }
}

asio::awaitable<void> RedisConnection::Connect() {
    auto self = shared_from_this();  // the loops keep the connection alive
    const uint64_t gen = generation_;
    std::string error;
    // Connects a socket of its own and moves it into socket_ only on success, so an abandoned
    // attempt disturbs nothing.
    asio::ip::tcp::socket sock(ex_);
    try {
        asio::ip::tcp::resolver resolver(ex_);
        auto results = co_await resolver.async_resolve(where_.host, std::to_string(where_.port), use_awaitable);
        asio::steady_timer timer(ex_, std::chrono::milliseconds(1000));
        auto outcome = co_await (asio::async_connect(sock, results, use_awaitable) || timer.async_wait(use_awaitable));
        // Index 1 means that the one-second timer finished before a connection was made.
        if (outcome.index() == 1) error = "connect timed out";
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Cleared before Fail() or Kick(), since Kick() starts no new attempt while it is set.
    connecting_ = false;
    if (!error.empty()) {
        Fail("cannot connect to " + where_.Text() + ": " + error);
        co_return;
    }
    if (gen != generation_) {
        // Callers gave up while it connected: start again for any new ones.
        Kick();
        co_return;
    }
    sock.set_option(asio::ip::tcp::no_delay(true));
    socket_ = std::move(sock);
    connected_ = true;
    Kick();
}

asio::awaitable<void> RedisConnection::WriteLoop() {
    auto self = shared_from_this();
    const uint64_t gen = generation_;
    std::string buf;
    while (gen == generation_ && !out_.empty()) {
        buf.clear();
        // Commands that arrive during the write gather in out_ and go out together in the next
        // pass, while buf stays unchanged as async_write requires.
        buf.swap(out_);
        boost::system::error_code ec;
        co_await asio::async_write(socket_, asio::buffer(buf), asio::redirect_error(use_awaitable, ec));
        if (ec) {
            if (gen == generation_) Fail("write to " + where_.Text() + " failed: " + ec.message());
            co_return;
        }
    }
    // After a Fail() the flag belongs to a newer loop; clearing it would let a second writer
    // start.
    if (gen == generation_) writing_ = false;
}

// Runs while callers are waiting. Redis answers a connection's commands in the order sent, so each
// reply belongs to the entry at the front of the queue.
asio::awaitable<void> RedisConnection::ReadLoop() {
    auto self = shared_from_this();
    const uint64_t gen = generation_;
    char buf[16384];
    while (gen == generation_ && !queue_.empty()) {
        boost::system::error_code ec;
        const size_t n = co_await socket_.async_read_some(asio::buffer(buf), asio::redirect_error(use_awaitable, ec));
        // Bytes from the old socket must not be fed to the reader that Fail() has put in place.
        if (gen != generation_) co_return;
        if (ec) {
            Fail("read from " + where_.Text() + " failed: " + ec.message());
            co_return;
        }
        redisReaderFeed(reader_, buf, n);
        // One read can bring several replies or part of one. A null raw means that the rest has
        // yet to arrive.
        for (;;) {
            void* raw = nullptr;
            if (redisReaderGetReply(reader_, &raw) != REDIS_OK) {
                Fail("protocol error from " + where_.Text());
                co_return;
            }
            if (!raw) break;
            Reply reply(static_cast<redisReply*>(raw), [](redisReply* r) { freeReplyObject(r); });
            if (queue_.empty()) {
                Fail("unexpected reply from " + where_.Text());
                co_return;
            }
            auto& front = queue_.front();
            front->replies.push_back(std::move(reply));
            // A batch of three commands is done at its third reply. An error reply from Redis
            // counts like any other and is left for the caller to inspect.
            if (front->replies.size() == front->expected) {
                front->done = true;
                front->timer.cancel();
                queue_.pop_front();
            }
        }
    }
    if (gen == generation_) reading_ = false;
}

// Sends the commands as one batch and returns their replies in the same order. Nothing suspends
// between filling out_ and queueing the entry, which keeps the order of bytes and entries the
// same. Throws RedisUnavailable when the connection fails, time runs out or the wait is cancelled.
asio::awaitable<std::vector<Reply>> RedisConnection::Exec(std::vector<Command> cmds,
                                                          std::chrono::milliseconds timeout) {
    auto self = shared_from_this();
    auto p = std::make_shared<Pending>(ex_);
    p->expected = cmds.size();
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const Command& c : cmds) {
        argv.clear();
        lens.clear();
        for (const std::string& a : c) {
            // The length goes with each argument, so values may hold spaces or zero bytes.
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        char* formatted = nullptr;
        const int n = redisFormatCommandArgv(&formatted, static_cast<int>(argv.size()), argv.data(), lens.data());
        if (n < 0) throw RedisUnavailable("cannot format a command");
        out_.append(formatted, static_cast<size_t>(n));
        redisFreeCommand(formatted);
    }
    // An entry expecting no replies would never be completed, and would take those of the callers
    // behind it.
    if (p->expected == 0) co_return std::vector<Reply>{};
    queue_.push_back(p);
    Kick();
    // Checked before waiting, because a cancel that came earlier would not end a wait begun now.
    if (!p->done) {
        p->timer.expires_after(timeout);
        boost::system::error_code ec;
        co_await p->timer.async_wait(asio::redirect_error(use_awaitable, ec));
        // Cancelled by the caller (another branch of a parallel wait failed): the reply still comes
        // and is dropped with the entry; the connection and the other callers carry on.
        if (!p->done && ec == asio::error::operation_aborted) throw RedisUnavailable("cancelled");
        // A timeout closes the whole connection, so other callers queued on it fail too.
        if (!p->done) Fail("no answer from " + where_.Text() + " in time");
    }
    if (!p->error.empty()) throw RedisUnavailable(p->error);
    co_return std::move(p->replies);
}

// ---------------------------------------------------------------------------------------------
// The client.

RedisClient::RedisClient(asio::any_io_executor ex, RedisOptions options)
    : ex_(std::move(ex)), opt_(std::move(options)), slotNode_(16384, -1) {}

// Keeps one connection per node for durable batches and another for the rest, made on first use.
// WAIT holds up its connection on the server, and plain reads should not queue behind it.
std::shared_ptr<RedisConnection> RedisClient::Conn(const Endpoint& e, bool forWrites) {
    auto& pool = forWrites ? writes_ : reads_;
    auto it = pool.find(e);
    if (it == pool.end()) it = pool.emplace(e, std::make_shared<RedisConnection>(ex_, e)).first;
    return it->second;
}

// An unknown slot gives an empty Endpoint, which Run() recognises by its port 0.
Endpoint RedisClient::NodeFor(unsigned slot) const {
    const int i = slotNode_[slot];
    return i < 0 ? Endpoint{} : nodes_[static_cast<size_t>(i)];
}

std::vector<Endpoint> RedisClient::KnownNodes() const { return opt_.cluster ? nodes_ : opt_.seeds; }

asio::awaitable<bool> RedisClient::RefreshSlots() {
    // Only one refresh runs at a time. A second caller gets false at once and looks the slot up
    // again after its pause.
    if (refreshing_) co_return false;
    refreshing_ = true;
    // A copy, because nodes_ may grow through a redirect while this coroutine waits. Known nodes
    // are asked first, then the seeds.
    std::vector<Endpoint> candidates = nodes_;
    for (const Endpoint& s : opt_.seeds)
        if (std::find(candidates.begin(), candidates.end(), s) == candidates.end()) candidates.push_back(s);
    bool ok = false;
    for (const Endpoint& at : candidates) {
        std::vector<Reply> r;
        try {
            r = co_await Conn(at, false)->Exec(Cmds(Cmd("CLUSTER", "SLOTS")), std::chrono::milliseconds(500));
        } catch (const RedisUnavailable&) {
            continue;
        }
        const redisReply* slots = r.at(0).get();
        if (slots->type != REDIS_REPLY_ARRAY || slots->elements == 0) continue;
        std::vector<Endpoint> nodes;
        std::vector<int> map(16384, -1);
        for (size_t i = 0; i < slots->elements; ++i) {
            const redisReply* range = slots->element[i];
            if (range->type != REDIS_REPLY_ARRAY || range->elements < 3) continue;
            // A range is first slot, last slot, primary, then replicas. Only the primary is used.
            const redisReply* primary = range->element[2];
            if (primary->type != REDIS_REPLY_ARRAY || primary->elements < 2) continue;
            Endpoint e{ReplyText(primary->element[0]), static_cast<uint16_t>(primary->element[1]->integer)};
            if (e.host.empty()) e.host = at.host;  // "the node you asked"
            auto pos = std::find(nodes.begin(), nodes.end(), e);
            // For a new node pos is the end, so idx equals the old size, just where push_back puts
            // it.
            const int idx = static_cast<int>(pos - nodes.begin());
            if (pos == nodes.end()) nodes.push_back(e);
            const long long lo = range->element[0]->integer, hi = range->element[1]->integer;
            for (long long s = std::max(0LL, lo); s <= std::min(16383LL, hi); ++s) map[static_cast<size_t>(s)] = idx;
        }
        if (nodes.empty()) continue;
        // The map holds indexes into nodes_, so both are replaced together with no suspension
        // between.
        nodes_ = std::move(nodes);
        slotNode_ = std::move(map);
        ok = true;
        break;
    }
    refreshing_ = false;
    co_return ok;
}

// Runs commands whose keys share the slot of `key`. A redirect or retry sends the whole batch
// again, even if an earlier try took effect and its answer was lost, so the commands must bear
// repeating. With `durable`, it also requires the configured number of replicas to confirm.
asio::awaitable<std::vector<Reply>> RedisClient::Run(std::string_view key, std::vector<Command> cmds, bool durable) {
    const auto deadline = std::chrono::steady_clock::now() + opt_.retryFor;
    const unsigned slot = KeySlot(key);
    const bool wait = durable && opt_.waitReplicas > 0;
    auto backoff = std::chrono::milliseconds(10);
    std::optional<Endpoint> ask;
    int redirects = 0;
    std::string lastError = "no node known";
    for (;;) {
        Endpoint target;
        if (ask) {
            target = *ask;
        } else if (opt_.cluster) {
            target = NodeFor(slot);
            if (target.port == 0 && (co_await RefreshSlots())) target = NodeFor(slot);
        } else {
            target = opt_.seeds.at(0);
        }
        bool retry = target.port == 0;
        std::vector<Reply> replies;
        if (!retry) {
            std::vector<Command> batch;
            // ASKING covers only the next command, so it goes before each one. Two commands with
            // ask and wait make five: ASKING, first, ASKING, second, WAIT.
            batch.reserve(cmds.size() * (ask ? 2 : 1) + 1);
            for (const Command& c : cmds) {
                if (ask) batch.push_back(Cmd("ASKING"));
                batch.push_back(c);
            }
            if (wait)
                batch.push_back(
                    Cmd("WAIT", std::to_string(opt_.waitReplicas), std::to_string(opt_.waitTimeout.count())));
            try {
                replies = co_await Conn(target, durable)
                              ->Exec(std::move(batch),
                                     opt_.timeout + (wait ? opt_.waitTimeout : std::chrono::milliseconds(0)));
            } catch (const RedisUnavailable& e) {
                lastError = e.what();
                // Only noted here, since co_await is not allowed inside a catch block; the pause
                // comes below.
                retry = true;
                ask.reset();
            }
        }
        if (!retry) {
            if (ask) {
                std::vector<Reply> kept;
                // Drops the answers to ASKING. Of five replies, 1 and 3 are kept here and the
                // last, from WAIT, is added after them.
                for (size_t i = 1; i < replies.size(); i += 2) kept.push_back(std::move(replies[i]));
                if (wait) kept.push_back(std::move(replies.back()));
                replies = std::move(kept);
                ask.reset();
            }
            bool redirected = false;
            for (const Reply& r : replies) {
                if (!IsError(r.get())) continue;
                const std::string text = ReplyText(r.get());
                if (StartsWith(text, "MOVED ") || StartsWith(text, "ASK ")) {
                    // "MOVED <slot> <host>:<port>"
                    const auto sp = text.rfind(' ');
                    Endpoint to;
                    if (sp != std::string::npos && ParseEndpoint(std::string_view(text).substr(sp + 1), to)) {
                        if (to.host.empty()) to.host = target.host;
                        if (StartsWith(text, "ASK ")) {
                            // ASK holds for the next try only, as the slot is still moving. MOVED
                            // is lasting and so changes the map, for this slot alone.
                            ask = to;
                        } else {
                            auto pos = std::find(nodes_.begin(), nodes_.end(), to);
                            if (pos == nodes_.end()) pos = nodes_.insert(nodes_.end(), to);
                            slotNode_[slot] = static_cast<int>(pos - nodes_.begin());
                        }
                        redirected = true;
                    }
                    break;
                }
                // These states pass by themselves, as after a failover or a restart, so the batch
                // is tried again. Other errors go back to the caller among the replies.
                if (StartsWith(text, "TRYAGAIN") || StartsWith(text, "CLUSTERDOWN") || StartsWith(text, "LOADING") ||
                    StartsWith(text, "READONLY") || StartsWith(text, "MASTERDOWN")) {
                    lastError = target.Text() + ": " + text;
                    retry = true;
                    break;
                }
            }
            if (redirected) {
                // Redirects are followed without a pause or a look at the deadline, so this count
                // is what ends a circle of nodes pointing at each other.
                if (++redirects > 16) throw RedisUnavailable("too many redirects for slot " + std::to_string(slot));
                continue;
            }
            if (!retry) {
                if (wait) {
                    const redisReply* w = replies.back().get();
                    const long long acked = w->type == REDIS_REPLY_INTEGER ? w->integer : -1;
                    // Removed so that the caller gets exactly one reply per command.
                    replies.pop_back();
                    // The primary has already run the commands at this point: NotReplicated means
                    // too few confirmations, not that nothing was written.
                    if (acked < opt_.waitReplicas)
                        throw NotReplicated("write acknowledged by " + std::to_string(std::max(0LL, acked)) + " of " +
                                            std::to_string(opt_.waitReplicas) + " replicas");
                }
                co_return replies;
            }
        }
        // Gives up if the next pause would pass the deadline. Pauses go 10, 20, 40, 80, 160 and
        // then 250 ms.
        if (std::chrono::steady_clock::now() + backoff > deadline) throw RedisUnavailable(lastError);
        asio::steady_timer t(ex_, backoff);
        co_await t.async_wait(use_awaitable);
        backoff = std::min(backoff * 2, std::chrono::milliseconds(250));
        // The slot may have a new primary after the failure, so the map is read again before the
        // next try.
        if (opt_.cluster) co_await RefreshSlots();
    }
}

asio::awaitable<Reply> RedisClient::One(std::string_view key, Command cmd, bool durable) {
    auto r = co_await Run(key, Cmds(std::move(cmd)), durable);
    co_return r.at(0);
}

}  // namespace sb::server
