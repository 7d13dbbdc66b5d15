// The leaderboard server under load on loopback, bounded in time: reads (top ten, around me) per
// second and their latency on one server core; submissions (verified by replay) and their
// acknowledgement latency; the replay's time per minute of play; Redis memory per million players
// from a bounded synthetic fill. Redis, the server and the load each get cores of their own
// (taskset). Usage: server_load_bench [seconds per phase, default 3] [players to fill, default 200000]
// [submissions, default 200]
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "app/replay.h"
#include "app/run_record.h"
#include "bench/bench_util.h"
#include "platform/engine/log.h"
#include "server/crypto.h"
#include "tests/server/http_client.h"
#include "tests/server/records.h"
#include "tests/server/redis_fixture.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using namespace sb::test;

namespace {

// Ties the phases together: Fill writes its Redis keys under this id and the requests in main name
// it in their paths, so the timed reads run against the filled board.
constexpr const char* kBoard = "Kq7TzX2mWbR9pLc4Vd";

// Reads one string member of a JSON object. Bad JSON, another kind of value, a missing member or
// one that is not a string all give an empty string, without a throw.
std::string TextField(const std::string& body, const char* name) {
    boost::system::error_code ec;
    const auto v = boost::json::parse(body, ec);
    if (ec || !v.is_object()) return {};
    const auto* f = v.as_object().if_contains(name);
    return f && f->is_string() ? std::string(f->as_string()) : std::string();
}

// The metrics of a Server-Timing header ("name;dur=1.5, other;dur=2") in milliseconds.
std::map<std::string, double> Timings(const std::string& header) {
    std::map<std::string, double> out;
    size_t at = 0;
    while (at < header.size()) {
        // For the last metric find returns npos, which min cuts to the header's length. The step
        // past the comma then ends the loop.
        const size_t end = std::min(header.find(',', at), header.size());
        const std::string item = header.substr(at, end - at);
        const size_t semi = item.find(";dur=");
        // Items without a duration are skipped. In " other;dur=2" the name starts at 1 and the
        // marker at 6, so the name is the 5 characters between, and the number starts at 6 + 5 =
        // 11. A repeated name keeps its last value.
        if (semi != std::string::npos) {
            const size_t first = item.find_first_not_of(' ');
            out[item.substr(first, semi - first)] = std::atof(item.c_str() + semi + 5);
        }
        at = end + 1;
    }
    return out;
}

// Takes a copy because nth_element reorders it, which leaves the caller's samples as they were.
// With 10 values, p = 0.5 picks index 5, the sixth smallest, and 0.99 picks index 9, the largest.
// No values give 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

// One keep-alive connection sending `targets` in turn until `until`; latencies in ms.
// Latencies of the top (even targets) and around-me (odd) reads apart.
asio::awaitable<void> Reader(uint16_t port, std::vector<std::pair<std::string, std::string>> targets,
                             Clock::time_point until, std::vector<double>& latencies, std::vector<double>& around,
                             std::atomic<long>& errors) {
    // The coroutine owns its copy of the targets, but the vectors and the error count are
    // references, so they must outlive the io_context's run. Main joins its load threads before it
    // reads them.
    auto ex = co_await asio::this_coro::executor;
    beast::tcp_stream stream(ex);
    co_await stream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                  asio::use_awaitable);
    // Turns off Nagle's algorithm, so a small request is not held back to be merged with later
    // data.
    stream.socket().set_option(asio::ip::tcp::no_delay(true));
    // Kept across requests: a read may take in bytes beyond the current response, and the next
    // read has to find them here.
    beast::flat_buffer buf;
    size_t i = 0;
    // The deadline is checked only between requests, so one already sent is still finished and
    // counted.
    while (Clock::now() < until) {
        // Main adds targets in pairs, so their number is even and the parity of the index still
        // tells the kind of read after wrapping round.
        const size_t at = i++ % targets.size();
        const auto& [target, token] = targets[at];
        http::request<http::empty_body> req{http::verb::get, target, 11};
        req.set(http::field::host, "127.0.0.1");
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        // The clock starts once the request is built and stops when the whole response has been
        // read. Answers other than 200 count as errors, but their latencies are kept too.
        const auto t0 = Clock::now();
        co_await http::async_write(stream, req, asio::use_awaitable);
        http::response<http::string_body> res;
        co_await http::async_read(stream, buf, res, asio::use_awaitable);
        (at % 2 ? around : latencies).push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (res.result_int() != 200) ++errors;
    }
}

// Owns a child process: leaving the scope asks it to stop and then waits for it, so it has ended
// and been reaped before the code goes on.
struct Spawned {
    pid_t pid = -1;
    ~Spawned() {
        // -1 means nothing was started. The test matters because kill with -1 would signal every
        // process this user may signal.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int s = 0;
            ::waitpid(pid, &s, 0);
        }
    }
};

// Fills the board with `n` synthetic players straight into Redis, in the server's layout.
void Fill(uint16_t redisPort, long long n, long long firstId, bool withRuns, const std::string& record) {
    // Commands are queued and their replies read in batches, which saves a round trip per command.
    // The ids run from firstId to firstId + n - 1, so two fills add separate players only if these
    // ranges do not overlap.
    timeval tv{10, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", redisPort, tv);
    // Redis Cluster hashes only the part of a key in braces, so all keys of one board share a
    // slot. The player and run keys below use braces the same way.
    const std::string tag = std::string("{b:") + kBoard + "}";
    // The day and the time are constants that agree with each other, so the fill writes the same
    // data whenever it is run.
    const std::string day = "20270103";
    const long long now = 1799000000;
    // Replies still owed by Redis. It must grow by exactly the number of commands appended: too
    // few leaves replies unread, too many makes the drain wait for one that does not come.
    long long pending = 0;
    for (long long i = firstId; i < firstId + n; ++i) {
        char id[17], run[33];
        // Multiplying by an odd number modulo 2^64 maps different i to different ids and scatters
        // them. The buffers hold 16 and 32 hex digits plus the ending zero.
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(i) * 2654435761ULL);
        std::snprintf(run, sizeof run, "%016llx%016llx", static_cast<unsigned long long>(i), 7ULL * i);
        // Scores lie in 0 to 4999: player 1 gets 2919 and player 2 gets 838. 7919 shares no factor
        // with 5000, so any 5000 players in a row take each score once.
        const std::string score = std::to_string((i * 7919) % 5000);
        const std::string meta = std::string(run) + "|" + std::to_string(now);
        const std::string name = "Swift Fox " + std::to_string(i % 100);
        const std::string p = std::string("p:{") + id + "}";
        // hiredis splits arguments at the spaces of the format, not at those of the values, so a
        // name with spaces stays one argument.
        redisAppendCommand(c, "HSET %s n %s h %s c %lld", p.c_str(), name.c_str(), sb::server::Sha256Hex(p).c_str(),
                           now);
        redisAppendCommand(c, "ZADD %s GT %s %s", (tag + ":a").c_str(), score.c_str(), id);
        redisAppendCommand(c, "HSET %s %s %s", (tag + ":am").c_str(), id, meta.c_str());
        redisAppendCommand(c, "HSET %s %s %s", (tag + ":n").c_str(), id, name.c_str());
        pending += 4;
        if (i % 10 == 0) {  // a tenth of the players also played today
            redisAppendCommand(c, "ZADD %s GT %s %s", (tag + ":d:" + day).c_str(), score.c_str(), id);
            redisAppendCommand(c, "HSET %s %s %s", (tag + ":dm:" + day).c_str(), id, meta.c_str());
            pending += 2;
        }
        if (withRuns) {
            const std::string r = std::string("r:{") + run + "}";
            // %b takes a pointer and a length, so a binary record is stored whole even if it
            // contains zero bytes.
            redisAppendCommand(c, "HSET %s p %s b %s s %s f 3600 t %lld rec %b", r.c_str(), id, kBoard, score.c_str(),
                               now, record.data(), record.size());
            const std::string f = std::string("f:{") + run + "}";
            redisAppendCommand(c, "SET %s %s|%s", f.c_str(), id, run);
            pending += 2;
        }
        // Draining past 2000 bounds the replies that pile up. The second condition collects the
        // rest after the last player, so all writes are done before the caller measures memory.
        if (pending > 2000 || i + 1 == firstId + n) {
            for (; pending > 0; --pending) {
                void* reply = nullptr;
                redisGetReply(c, &reply);
                freeReplyObject(reply);
            }
        }
    }
    redisFree(c);
}

// Picks the number out of the text of INFO. The colon in the search keeps used_memory_human and
// similar fields from matching, and stoll stops at the end of the line. A missing field gives 0.
long long UsedMemory(uint16_t port) {
    const std::string info = RedisQuery(port, {"INFO", "memory"});
    const auto at = info.find("used_memory:");
    return at == std::string::npos ? 0 : std::stoll(info.substr(at + 12));
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    const long long fill = argc > 2 ? std::atoll(argv[2]) : 200000;
    const int submissions = argc > 3 ? std::atoi(argv[3]) : 200;
    // mkdtemp writes the name it made into this array, so it must be writable and not a string
    // literal.
    char tmpl[] = "/tmp/sb-server-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 4) std::printf("fewer than 4 cores: the figures share cores\n");
    // Wraps core numbers on small machines: with 4 cores, pin(5) gives core 1.
    auto pin = [&](unsigned core) { return std::to_string(core % cores); };

    // Redis on core 1, the server on core 2 (one network thread), the load on cores 3 and up.
    RedisProcess redis;
    if (!redis.Start(dir + "/redis")) {  // every write flushed, as tools/server.sh runs it
        std::printf("redis-server did not start\n");
        return 1;
    }
    // Redis is already running, so taskset changes it by its pid. The server below is started
    // through taskset instead.
    Spawn({"taskset", "-pc", pin(1), std::to_string(redis.Pid())}, "/dev/null");

    // Memory per player: the empty store, then players without runs, then with their best runs.
    const auto records = GameRecords(301, 4);
    const long long base = UsedMemory(redis.Port());
    Fill(redis.Port(), fill, 0, false, "");
    const long long boards = UsedMemory(redis.Port());
    // A tenth as many players, each with a run. Their ids start at 10 million to stay clear of the
    // first fill, which holds while that fill has no more than 10 million players.
    Fill(redis.Port(), fill / 10, 10'000'000, true, records[0]);
    const long long withRuns = UsedMemory(redis.Port());
    const double perPlayer = static_cast<double>(boards - base) / static_cast<double>(fill);
    // The second fill's players also cost their place on the board, so that part is taken off. For
    // example, 500 bytes per player in the first fill and 3000 in the second leave 2500 per run.
    const double perRun = static_cast<double>(withRuns - boards) / static_cast<double>(fill / 10) - perPlayer;
    std::printf(
        "redis memory: %.0f bytes per player on the board (%lld players), %.0f more per kept run "
        "(record %zu bytes): %.2f GB per million players without runs, %.2f GB with one kept run each\n",
        perPlayer, fill, perRun, records[0].size(), perPlayer * 1e6 / 1e9, (perPlayer + perRun) * 1e6 / 1e9);

    const uint16_t port = FreePort();
    // Declared after redis and so destroyed before it: the server is stopped while its store still
    // exists.
    Spawned server;
    // SB_BENCH_SERVER names another build of the server to measure against this one.
    const char* other = std::getenv("SB_BENCH_SERVER");
    // taskset replaces itself with the server, so this pid is the server's own. The rate limits
    // are set very high so that the figures show the server's speed and not its throttling.
    server.pid = Spawn({"taskset", "-c", pin(2), other ? other : SB_SERVER_BINARY, "--listen",
                        "127.0.0.1:" + std::to_string(port), "--redis", "127.0.0.1:" + std::to_string(redis.Port()),
                        "--threads", "1", "--quiet", "--verify-workers", "1", "--requests-per-second", "100000000",
                        "--submits-per-minute", "1000000", "--registrations-per-hour", "1000000"},
                       dir + "/server.log");
    for (int i = 0; i < 200 && HttpClient(port).Call(http::verb::get, "/v1/health").status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));

    // Players with tokens for around-me, placed on the board by one verified run each.
    HttpClient setup(port);
    // Each player adds a top-ten read and then an around-me read. Reader tells the two apart by
    // index, so this order must stay.
    std::vector<std::pair<std::string, std::string>> targets;
    for (size_t i = 0; i < records.size(); ++i) {
        const HttpReply reg = setup.Call(http::verb::post, "/v1/players");
        const std::string token = TextField(reg.body, "token");
        setup.Call(http::verb::post, std::string("/v1/runs?board=") + kBoard, records[i], token,
                   "application/octet-stream");
        targets.emplace_back(std::string("/v1/boards/") + kBoard + "/top?n=10", "");
        targets.emplace_back(std::string("/v1/boards/") + kBoard + "/around/me?n=2", token);
    }

    // Reads: 64 connections from two load threads.
    for (int conns : {16, 64}) {
        // Sized before the coroutines start and not resized after, so their references stay valid.
        // Each connection writes to vectors of its own, so only the error count has to be atomic.
        std::vector<std::vector<double>> lat(static_cast<size_t>(conns)), aroundLat(static_cast<size_t>(conns));
        std::atomic<long> errors{0};
        // One context per load thread, with odd connections on the first and even ones on the
        // second. Spawning only queues the coroutines, and they start when run() is called.
        asio::io_context io1, io2;
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        for (int c = 0; c < conns; ++c)
            asio::co_spawn(
                c % 2 ? io1 : io2,
                Reader(port, targets, until, lat[static_cast<size_t>(c)], aroundLat[static_cast<size_t>(c)], errors),
                asio::detached);
        const auto t0 = Clock::now();
        std::thread t1([&]() {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(3 % cores, &set);
            // Pid 0 means the calling thread, so each load thread has to pin itself from inside.
            sched_setaffinity(0, sizeof set, &set);
            io1.run();
        });
        std::thread t2([&]() {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(4 % cores, &set);
            sched_setaffinity(0, sizeof set, &set);
            io2.run();
        });
        t1.join();
        t2.join();
        // The real elapsed time, including requests that finished after the deadline, so the rate
        // is not overstated.
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        std::vector<double> all, tops, arounds;
        for (auto& l : lat) tops.insert(tops.end(), l.begin(), l.end());
        for (auto& l : aroundLat) arounds.insert(arounds.end(), l.begin(), l.end());
        all = tops;
        all.insert(all.end(), arounds.begin(), arounds.end());
        std::printf("reads, %d connections, 1 server core: %.0f per second, p50 %.2f ms, p99 %.2f ms, %ld not 200\n",
                    conns, static_cast<double>(all.size()) / wall, Percentile(all, 0.5), Percentile(all, 0.99),
                    errors.load());
        std::printf("  top ten p50 %.2f ms, p99 %.2f ms; around me p50 %.2f ms, p99 %.2f ms\n", Percentile(tops, 0.5),
                    Percentile(tops, 0.99), Percentile(arounds, 0.5), Percentile(arounds, 0.99));
    }

    // Verification alone, in this process: the time per minute of play.
    sb::Log::SetQuiet(true);
    std::vector<double> perMinute;
    double playSeconds = 0, verifySeconds = 0;
    for (int rep = 0; rep < 3; ++rep)
        for (const std::string& r : records) {
            sb::RunRecord rec;
            std::string err;
            // Parsed outside the clock, only to learn how long the run was. VerifyRunBytes gets
            // the raw bytes and is timed alone.
            sb::ParseRunRecord(r, rec, err);
            const auto t0 = Clock::now();
            const sb::Verification v = sb::VerifyRunBytes(r);
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            if (!v.match) std::printf("a record did not verify\n");
            // A 120 s run verified in 0.05 s gives 25 ms per minute of play, which the summary
            // turns into 40 one-minute runs per second.
            perMinute.push_back(s * 1000 / (rec.seconds() / 60));
            playSeconds += rec.seconds();
            verifySeconds += s;
        }
    const double msPerMinute = sb::bench::Median(perMinute);
    std::printf(
        "verification: %.1f ms per minute of play (median of %zu), %.0f one-minute runs per second per core, "
        "%.0fx real time over all\n",
        msPerMinute, perMinute.size(), 1000.0 / msPerMinute, playSeconds / verifySeconds);

    // Submissions: distinct players, each record once, one verification worker; acknowledgement
    // latency, and where it goes by the server's own account (Server-Timing).
    const auto subs = GameRecords(401, submissions);
    std::vector<double> ackLatency, storeLatency;
    std::map<std::string, std::vector<double>> phases;
    std::vector<std::pair<double, double>> replayFit;  // minutes of play, replay ms
    HttpClient c(port);
    // The rate is taken over the whole loop, so it includes registering each player, while the
    // latency clock inside starts only after the token has arrived.
    const auto t0 = Clock::now();
    int accepted = 0;
    for (const std::string& r : subs) {
        const std::string token = TextField(c.Call(http::verb::post, "/v1/players").body, "token");
        const auto s0 = Clock::now();
        const HttpReply res =
            c.Call(http::verb::post, std::string("/v1/runs?board=") + kBoard, r, token, "application/octet-stream");
        const double total = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
        ackLatency.push_back(total);
        const auto timing = Timings(res.serverTiming);
        for (const auto& [name, ms] : timing) phases[name].push_back(ms);
        // A metric may be absent from an answer, so it is looked for first. Without this the fit
        // would get no true sample, and at() would throw.
        if (timing.count("replay")) {
            sb::RunRecord rec;
            std::string err;
            sb::ParseRunRecord(r, rec, err);
            replayFit.emplace_back(rec.seconds() / 60, timing.at("replay"));
        }
        // The server says how long the verdict took; the rest is the store and the network.
        if (timing.count("verify")) storeLatency.push_back(total - timing.at("verify"));
        accepted += res.status == 201;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double subPlay = 0;
    for (const std::string& r : subs) {
        sb::RunRecord rec;
        std::string err;
        sb::ParseRunRecord(r, rec, err);
        subPlay += rec.seconds();
    }
    std::printf(
        "submissions, one at a time, 1 worker: %d of %zu accepted, %.0f per second (runs of %.0f s on "
        "average), acknowledged p50 %.1f ms, p99 %.1f ms; without the verification (store, fsync, network) p50 "
        "%.2f ms, p99 %.2f ms\n",
        accepted, subs.size(), static_cast<double>(subs.size()) / wall, subPlay / static_cast<double>(subs.size()),
        Percentile(ackLatency, 0.5), Percentile(ackLatency, 0.99), Percentile(storeLatency, 0.5),
        Percentile(storeLatency, 0.99));
    std::printf("  by the server's account:");
    for (const auto& [name, v] : phases)
        std::printf(" %s p50 %.2f p99 %.2f;", name.c_str(), Percentile(v, 0.5), Percentile(v, 0.99));
    std::printf(" ms\n");
    {
        // The replay's time as a fixed part (parse, a fresh world, loading) plus a part per minute
        // of play, by least squares: the fixed part is what reusing one world would save at most.
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [x, y] : replayFit) {
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        // Points (1, 12) and (2, 20) give a slope of (2*52 - 3*32) / (2*5 - 3*3) = 8 ms per minute
        // and a fixed part of (32 - 8*3) / 2 = 4 ms. A line needs two points: with one, the slope
        // is 0 and its whole time counts as fixed.
        const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
        std::printf("  a replay in a worker: %.1f ms fixed + %.1f ms per minute of play (least squares over %.0f)\n",
                    n > 0 ? (sy - slope * sx) / n : 0, slope, n);
    }

    // Submissions from four players at once: the wait in front of the verification workers, with
    // one worker on one core and with four on four.
    for (const auto& [workers, mask] :
         {std::pair<int, std::string>{1, pin(2)},
          std::pair<int, std::string>{4, pin(2) + "," + pin(5) + "," + pin(6) + "," + pin(7)}}) {
        // Every round sends the same records, so the store is emptied first. The synthetic players
        // go too, so these rounds start from an empty board.
        RedisQuery(redis.Port(), {"FLUSHALL"});
        const uint16_t at = FreePort();
        // Lives for one round: its destructor stops this server before the next round starts
        // another.
        Spawned many;
        many.pid =
            Spawn({"taskset", "-c", mask, other ? other : SB_SERVER_BINARY, "--listen",
                   "127.0.0.1:" + std::to_string(at), "--redis", "127.0.0.1:" + std::to_string(redis.Port()),
                   "--threads", "1", "--quiet", "--verify-workers", std::to_string(workers), "--requests-per-second",
                   "100000000", "--submits-per-minute", "1000000", "--registrations-per-hour", "1000000"},
                  dir + "/server-many.log");
        for (int i = 0; i < 200 && HttpClient(at).Call(http::verb::get, "/v1/health").status != 200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // One vector per client thread, so the latencies need no lock. They are merged after the
        // joins.
        std::vector<std::vector<double>> lat(4);
        std::atomic<int> ok{0};
        const auto m0 = Clock::now();
        std::vector<std::thread> clients;
        for (size_t k = 0; k < 4; ++k)
            clients.emplace_back([&, k]() {
                HttpClient hc(at);
                const std::string token = TextField(hc.Call(http::verb::post, "/v1/players").body, "token");
                // Strides of four deal the records out without overlap: of 200, client 1 takes 1,
                // 5, 9 up to 197, which makes 50 each.
                for (size_t i = k; i < subs.size(); i += 4) {
                    const auto s0 = Clock::now();
                    const HttpReply res = hc.Call(http::verb::post, std::string("/v1/runs?board=") + kBoard, subs[i],
                                                  token, "application/octet-stream");
                    lat[k].push_back(std::chrono::duration<double, std::milli>(Clock::now() - s0).count());
                    ok += res.status == 201;
                }
            });
        for (auto& t : clients) t.join();
        const double w = std::chrono::duration<double>(Clock::now() - m0).count();
        std::vector<double> all;
        for (const auto& l : lat) all.insert(all.end(), l.begin(), l.end());
        std::printf(
            "submissions from 4 players at once, %d worker(s) on %d core(s): %d of %zu accepted, %.0f per second, "
            "acknowledged p50 %.1f ms, p99 %.1f ms\n",
            workers, workers, ok.load(), subs.size(), static_cast<double>(subs.size()) / w, Percentile(all, 0.5),
            Percentile(all, 0.99));
    }
    return 0;
}
