// The API against a real Redis of the test's own: refused requests (each with its status, a clear
// message and nothing stored), the accepted path, duplicates, boards and rate limits.
#include <algorithm>
#include <set>
#include <thread>

#include "server/crypto.h"
#include "tests/server/server_fixture.h"

namespace sb::test {
namespace {

// Runs HTTP calls against in-process servers that share one Redis process for the whole suite. The
// fixture starts that Redis once, and a test then builds its own server on it through Start,
// registers players, submits stub records and checks both the replies and the keys left in Redis.
// Data outlives a single test, so tests keep apart by board, by record text or by client address,
// and rank or size checks hold only while no other test writes conflicting scores to the same
// board. The stub verifier belongs to the fixture object, so a server must be gone before its test
// ends.
class ServerApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        redis_ = new RedisProcess;
        ASSERT_TRUE(redis_->Start(TempDir("sb-api-redis-"))) << "redis-server did not start";
    }
    static void TearDownTestSuite() {
        // The destructor of RedisProcess sends SIGKILL and waits for the process, so no server
        // outlives the suite.
        delete redis_;
        redis_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(redis_, nullptr); }

    // The server gets a bare pointer to verifier_, which stays valid because the returned
    // unique_ptr is a local of the test body and is destroyed before the fixture.
    std::unique_ptr<server::Server> Start(server::ServerConfig c) {
        auto s = std::make_unique<server::Server>(std::move(c), &verifier_);
        s->Start();
        return s;
    }
    // For tests that need no special settings; the others change a TestConfig first and pass it to
    // the overload above.
    std::unique_ptr<server::Server> Start() { return Start(TestConfig(redis_->Port())); }

    // Every key but the rate-limit counters, which count refused requests too.
    static std::set<std::string> StoredKeys() {
        // Holds key names only, in sorted order, so two snapshots compare equal whatever order
        // KEYS returns them in. A changed value under an existing key does not show up here.
        std::set<std::string> out;
        for (auto& k : RedisKeys(redis_->Port(), "*"))
            if (k.rfind("q:", 0) != 0) out.insert(k);
        return out;
    }

    // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object, while
    // googletest makes a new ServerApi for each test.
    static RedisProcess* redis_;
    StubVerifier verifier_;
};
RedisProcess* ServerApi::redis_ = nullptr;

TEST_F(ServerApi, RefusedRequestsAnswerClearlyAndStoreNothing) {
    auto server = Start();
    HttpClient c(server->Port());
    // me never gets a run accepted, which the "player without a score" case depends on; other owns
    // the one run stored before the table starts.
    const Player me = Register(c), other = Register(c);
    ASSERT_EQ(Submit(c, other, StubRun(50, 3600, " other's")).status, 201);
    // Must be built from the same arguments as the submission above: the "another player's run"
    // case expects 409 because these same bytes already belong to other.
    const std::string otherRun = StubRun(50, 3600, " other's");

    enum Auth { kNone, kMine, kWrongSecret, kMalformed, kUnknownPlayer, kBasic };
    struct Case {
        const char* what;
        http::verb method;
        std::string target, body;
        Auth auth;
        int status;
        const char* code;
        // Left null in a case that checks only the status and the code; the loop then just
        // requires some non-empty error text.
        const char* message = nullptr;  // the whole message, where it says something exact
    };
    // Aimed at TableBoard, which the setup above leaves alone, so a record wrongly accepted from
    // the table would appear in the final check of that board.
    const std::string runs = "/v1/runs?board=TableBoard";
    // One byte past the default bound, so the refusal is tested right at the edge.
    const std::string big(server::Limits{}.maxRecordBytes + 1, 'x');
    // Each row should have a single reason to be refused: the bad-token rows, for instance, carry
    // the same StubRun(10) and differ only in the token. Limits are probed just outside: n=101 for
    // a top, n=11 around a player, a name of 17 letters and one of 2. The huge n does not fit in
    // 64 bits, so it must be refused rather than wrapped. In the name with other characters the
    // doubled backslash leaves a JSON escape for the server to decode.
    const Case cases[] = {
        {"no token", http::verb::post, runs, StubRun(10), kNone, 401, "bad_token"},
        {"wrong secret", http::verb::post, runs, StubRun(10), kWrongSecret, 401, "bad_token"},
        {"malformed token", http::verb::post, runs, StubRun(10), kMalformed, 401, "bad_token"},
        {"token of nobody", http::verb::post, runs, StubRun(10), kUnknownPlayer, 401, "bad_token"},
        {"not a bearer token", http::verb::post, runs, StubRun(10), kBasic, 401, "bad_token"},
        {"unknown board", http::verb::post, "/v1/runs?board=Nope", StubRun(10), kMine, 404, "unknown_board"},
        {"board of other characters", http::verb::post, "/v1/runs?board=../p:{x}", StubRun(10), kMine, 404,
         "unknown_board"},
        {"no board", http::verb::post, "/v1/runs", StubRun(10), kMine, 400, "no_board"},
        {"empty record", http::verb::post, runs, "", kMine, 400, "bad_record"},
        {"oversized record", http::verb::post, runs, big, kMine, 413, "http"},
        {"claimed score one higher than its replay", http::verb::post, runs, "STUB1 claim=121 replay=120 frames=10",
         kMine, 422, "score_mismatch", "claimed score 121, replay gives 120"},
        {"record of another version", http::verb::post, runs, "STUB2 claim=5 replay=5 frames=1", kMine, 400,
         "unknown_version"},
        {"truncated record", http::verb::post, runs, "STUB1 claim=12", kMine, 400, "bad_record"},
        {"too many frames", http::verb::post, runs, StubRun(10, 1000000000), kMine, 413, "too_long"},
        {"another player's run", http::verb::post, "/v1/runs?board=" + std::string(kBoard), otherRun, kMine, 409,
         "run_taken"},
        {"malformed JSON", http::verb::put, "/v1/players/me/name", "{\"name\":", kMine, 400, "bad_json"},
        {"JSON not an object", http::verb::put, "/v1/players/me/name", "[\"Ann\"]", kMine, 400, "bad_json"},
        {"name of the wrong type", http::verb::put, "/v1/players/me/name", "{\"name\":5}", kMine, 400, "bad_name"},
        {"name too long", http::verb::put, "/v1/players/me/name", "{\"name\":\"abcdefghijklmnopq\"}", kMine, 400,
         "bad_name"},
        {"name too short", http::verb::put, "/v1/players/me/name", "{\"name\":\"ab\"}", kMine, 400, "bad_name"},
        {"name with a space at the end", http::verb::put, "/v1/players/me/name", "{\"name\":\"Ann \"}", kMine, 400,
         "bad_name"},
        {"name with other characters", http::verb::put, "/v1/players/me/name", "{\"name\":\"A\\u00e9<b>\"}", kMine, 400,
         "bad_name"},
        {"rename without a token", http::verb::put, "/v1/players/me/name", "{\"name\":\"Ann\"}", kNone, 401,
         "bad_token"},
        {"oversized JSON body", http::verb::put, "/v1/players/me/name", "{\"name\":\"" + std::string(2000, 'a') + "\"}",
         kMine, 413, "http"},
        {"registration with a body other than an object", http::verb::post, "/v1/players", "[1]", kNone, 400,
         "bad_json"},
        {"n of zero", http::verb::get, "/v1/boards/TableBoard/top?n=0", "", kNone, 400, "bad_n"},
        {"n over the bound", http::verb::get, "/v1/boards/TableBoard/top?n=101", "", kNone, 400, "bad_n"},
        {"huge n", http::verb::get, "/v1/boards/TableBoard/top?n=99999999999999999999999", "", kNone, 400, "bad_n"},
        {"negative n", http::verb::get, "/v1/boards/TableBoard/top?n=-1", "", kNone, 400, "bad_n"},
        {"n not a number", http::verb::get, "/v1/boards/TableBoard/top?n=ten", "", kNone, 400, "bad_n"},
        {"unknown period", http::verb::get, "/v1/boards/TableBoard/top?period=week", "", kNone, 400, "bad_period"},
        {"top of an unknown board", http::verb::get, "/v1/boards/Nope/top", "", kNone, 404, "unknown_board"},
        {"around me without a token", http::verb::get, "/v1/boards/TableBoard/around/me", "", kNone, 401, "bad_token"},
        {"around me with n over the bound", http::verb::get, "/v1/boards/TableBoard/around/me?n=11", "", kMine, 400,
         "bad_n"},
        {"player id of other characters", http::verb::get, "/v1/boards/TableBoard/players/ZZ*", "", kNone, 404,
         "no_player"},
        {"player without a score", http::verb::get, "/v1/boards/TableBoard/players/" + me.id, "", kNone, 404,
         "no_score"},
        {"run id of other characters", http::verb::get, "/v1/runs/..%2f..", "", kNone, 404, "no_run"},
        {"unknown run", http::verb::get, "/v1/runs/0123456789abcdef0123456789abcdef", "", kNone, 404, "no_run"},
        {"wrong method", http::verb::delete_, "/v1/players", "", kNone, 405, "method"},
        {"unknown endpoint", http::verb::get, "/v1/nothing", "", kNone, 404, "no_endpoint"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Taken anew for each case, so a key that appears is reported under the case that made it,
        // and later cases are not blamed for it.
        const auto before = StoredKeys();
        std::string token;
        switch (k.auth) {
            case kNone:
                break;
            case kMine:
                token = me.token;
                break;
            case kWrongSecret:
                // Has the shape of a real token, a player id, a dot and a secret, with an id that
                // exists; only the secret is wrong.
                token = me.id + "." + std::string(43, 'A');
                break;
            case kMalformed:
                token = "abc";
                break;
            case kUnknownPlayer:
                // Drops the first 17 characters, a 16-character id and its dot, and puts an id of
                // zeros in front of the real secret. The secret alone must not be enough.
                token = "0000000000000000." + me.token.substr(17);
                break;
            case kBasic:
                token = "Basic " + me.token;
                break;
        }
        // A new connection for each case, so a refusal that ends the connection cannot affect the
        // next case.
        HttpClient fresh(server->Port());
        const HttpReply r = fresh.Call(k.method, k.target, k.body, token, "application/octet-stream");
        EXPECT_EQ(r.status, k.status) << r.body;
        EXPECT_EQ(TextField(r.body, "code"), k.code) << r.body;
        EXPECT_FALSE(TextField(r.body, "error").empty()) << r.body;
        if (k.message) {
            EXPECT_EQ(TextField(r.body, "error"), k.message);
        }
        EXPECT_EQ(r.cacheControl, "no-store");
        EXPECT_EQ(StoredKeys(), before);
    }
    // Nothing reached the table's board, and the other player's run is still theirs alone.
    const HttpReply top = c.Call(http::verb::get, "/v1/boards/TableBoard/top");
    // Compares the whole body, so it also needs TableBoard to be empty when this test starts. The
    // memory test below puts scores on that board in the same Redis and has to run after this one.
    EXPECT_EQ(top.body, R"({"period":"all","entries":[]})");
}

TEST_F(ServerApi, MalformedHttpAndSlowClientsAreCutOff) {
    auto cfg = TestConfig(redis_->Port());
    cfg.headerTimeout = std::chrono::milliseconds(300);
    auto server = Start(cfg);
    namespace asio = boost::asio;
    asio::io_context io;
    // Sends the bytes as they are over a plain socket and returns all that comes back. The loop
    // ends only when a read fails, normally at end of stream, so each call also shows that the
    // server closes the connection; if it stayed open, the call would block.
    auto rawExchange = [&](const std::string& send) {
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), server->Port()});
        asio::write(s, asio::buffer(send));
        std::string got;
        boost::system::error_code ec;
        char buf[4096];
        for (;;) {
            const size_t n = s.read_some(asio::buffer(buf), ec);
            if (ec) break;
            got.append(buf, n);
        }
        return got;
    };
    // A position of 0 means that the reply starts with this status line; the rest of the reply is
    // left open.
    EXPECT_EQ(rawExchange("NOT HTTP AT ALL\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);
    // Half a request line, then silence: the connection is closed after the header timeout.
    const auto t0 = std::chrono::steady_clock::now();
    // An empty result means the server closed without sending a reply.
    EXPECT_EQ(rawExchange("GET /v1/health HTT"), "");
    // Far above the 300 ms set for the header timeout, so a slow machine passes, but a server that
    // ignored the setting for 5 s or more fails.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // Headers past their bound.
    EXPECT_EQ(
        rawExchange("GET /v1/health HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n").rfind("HTTP/1.1 400", 0),
        0u);
}

TEST_F(ServerApi, AcceptedRunsRankOnceAndStayWatchable) {
    auto server = Start();
    HttpClient c(server->Port());
    const Player ann = Register(c), bob = Register(c);
    EXPECT_EQ(c.Call(http::verb::post, "/v1/players", "{}").status, 201);  // an empty object is no body
    EXPECT_GE(ann.name.size(), 3u);
    EXPECT_NE(ann.id, bob.id);

    // The last argument of StubRun makes the text of each record differ, so that only the
    // deliberate repeat below counts as a duplicate.
    const std::string first = StubRun(120, 3600, " a");
    HttpReply r = Submit(c, ann, first);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(Field(r.body, "score"), 120);
    EXPECT_EQ(Field(r.body, "best"), 120);
    const std::string annRun = TextField(r.body, "run");
    // The same run again counts once.
    r = Submit(c, ann, first);
    // 200 rather than 201: a repeat is answered as a success that created nothing.
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(Json(r.body).as_object().at("duplicate"), true);
    // A lower run leaves the best; a higher one by the other player ranks above.
    EXPECT_EQ(Field(Submit(c, ann, StubRun(80, 3600, " b")).body, "best"), 120);
    r = Submit(c, bob, StubRun(300, 3600, " c"));
    EXPECT_EQ(Field(r.body, "rank"), 1);
    r = Submit(c, ann, StubRun(121, 3600, " d"));
    EXPECT_EQ(Field(r.body, "best"), 121);
    // Bob's 300 is above Ann's 121. This holds only while no other test puts a higher score than
    // 121 on this board, since the suite shares it.
    EXPECT_EQ(Field(r.body, "rank"), 2);
    const std::string annBestRun = TextField(r.body, "run");

    ASSERT_EQ(c.Call(http::verb::put, "/v1/players/me/name", R"({"name":"Ann_the-1st"})", ann.token).status, 200);
    for (const char* period : {"all", "today"}) {
        SCOPED_TRACE(period);
        const auto top =
            Json(c.Call(http::verb::get, std::string("/v1/boards/") + kBoard + "/top?n=100&period=" + period).body);
        const auto& entries = top.as_object().at("entries").as_array();
        // Ann's position is looked up rather than fixed, because players from other tests may be
        // on the board. Her rank must then be her index plus one: index 1 in the list is rank 2.
        std::vector<std::string> ids;
        for (const auto& e : entries) ids.push_back(std::string(e.as_object().at("id").as_string()));
        // Ann has three accepted runs, 120, 80 and 121, yet may appear once only, with the best of
        // them.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), ann.id), 1);
        const auto annAt = std::find(ids.begin(), ids.end(), ann.id) - ids.begin();
        const auto& mine = entries[static_cast<size_t>(annAt)].as_object();
        EXPECT_EQ(mine.at("score").as_int64(), 121);
        EXPECT_EQ(mine.at("name").as_string(), "Ann_the-1st");
        EXPECT_EQ(mine.at("run").as_string(), annBestRun);
        EXPECT_EQ(mine.at("rank").as_int64(), annAt + 1);
        EXPECT_GT(mine.at("date").as_int64(), 1700000000);

        const auto around =
            Json(c.Call(http::verb::get, std::string("/v1/boards/") + kBoard + "/around/me?n=1&period=" + period, "",
                        ann.token)
                     .body);
        const auto& me = around.as_object().at("me").as_object();
        EXPECT_EQ(me.at("id").as_string(), ann.id);
        EXPECT_EQ(me.at("rank").as_int64(), annAt + 1);
        // With n=1 that is at most one neighbour above, Ann herself and one below. At either end
        // of the board there are fewer, hence no exact count.
        EXPECT_LE(around.as_object().at("entries").as_array().size(), 3u);

        const auto best = Json(
            c.Call(http::verb::get, std::string("/v1/boards/") + kBoard + "/players/" + ann.id + "?period=" + period)
                .body);
        EXPECT_EQ(best.as_object().at("score").as_int64(), 121);
    }
    // The best run's record comes back byte for byte; the run it replaced is still there for a while.
    r = c.Call(http::verb::get, "/v1/runs/" + annBestRun);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, StubRun(121, 3600, " d"));
    EXPECT_EQ(r.contentType, "application/octet-stream");
    // Redis answers -1 for a key that exists and has no expiry, and -2 for a key that does not
    // exist, so this shows the best run is both stored and kept.
    EXPECT_EQ(RedisQuery(redis_->Port(), {"TTL", "r:{" + annBestRun + "}"}), "-1");
    const long long replacedTtl = std::stoll(RedisQuery(redis_->Port(), {"TTL", "r:{" + annRun + "}"}));
    // The 120-point run was replaced by the 121-point one. A positive value means it still exists
    // and will expire; both -1 and -2 would fail.
    EXPECT_GT(replacedTtl, 0);
    // Today's board goes by the end of tomorrow (UTC).
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string day = server::DayOf(now);
    const long long ttl = std::stoll(RedisQuery(redis_->Port(), {"TTL", std::string("{b:") + kBoard + "}:d:" + day}));
    // What is left of today plus the whole of tomorrow lies between one and two days. At 18:00
    // UTC, for example, it is 6 + 24 hours, or 108000 seconds.
    EXPECT_GT(ttl, 86400);
    EXPECT_LE(ttl, 2 * 86400);
    // Only the token's hash is stored.
    const std::string stored = RedisQuery(redis_->Port(), {"HGET", "p:{" + ann.id + "}", "h"});
    // The hash covers the whole token, id and dot included. A missing field would come back as
    // "(nil)" and fail the comparison.
    EXPECT_EQ(stored, server::Sha256Hex(ann.token));
}

TEST_F(ServerApi, TheTopIsServedFromMemoryForAMomentAtMost) {
    auto cfg = TestConfig(redis_->Port());
    cfg.api.topCacheFor = std::chrono::milliseconds(300);
    // With a single thread, the repeated read is handled by the same thread as the first one.
    cfg.threads = 1;
    auto server = Start(cfg);
    HttpClient c(server->Port());
    const std::string top = "/v1/boards/TableBoard/top";
    const Player a = Register(c), b = Register(c);
    ASSERT_EQ(Submit(c, a, StubRun(100, 3600, " cache a"), "TableBoard").status, 201);
    const std::string first = c.Call(http::verb::get, top).body;
    ASSERT_EQ(Submit(c, b, StubRun(200, 3600, " cache b"), "TableBoard").status, 201);
    // The 200-point run is already accepted, so an equal body shows that the answer was not
    // rebuilt. This read has to arrive within 300 ms of the first.
    EXPECT_EQ(c.Call(http::verb::get, top).body, first);
    // Longer than the 300 ms the answer may be kept, so the next read has to see both players,
    // with the higher score first.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    const auto fresh = Json(c.Call(http::verb::get, top).body);
    ASSERT_EQ(fresh.as_object().at("entries").as_array().size(), 2u);
    EXPECT_EQ(fresh.as_object().at("entries").as_array()[0].as_object().at("id").as_string(), b.id);
    // Other sizes and periods are answers of their own.
    EXPECT_EQ(Json(c.Call(http::verb::get, top + "?n=1").body).as_object().at("entries").as_array().size(), 1u);
}

TEST_F(ServerApi, RateLimitsAnswer429WithRetryAfter) {
    auto cfg = TestConfig(redis_->Port());
    cfg.api.limits.submitsPerMinute = 3;
    // Keeps registration out of the way, so that only the submit limit can refuse anything here.
    cfg.api.limits.registrationsPerHour = 1000000;
    auto server = Start(cfg);
    HttpClient c(server->Port());
    const Player p = Register(c);
    int accepted = 0, limited = 0;
    for (int i = 0; i < 5; ++i) {
        // The score changes with i and the text holds the player's id, so no submission is a
        // duplicate, which would be answered 200 and counted in neither total.
        const HttpReply r = Submit(c, p, StubRun(10 + i, 3600, " rate" + p.id));
        accepted += r.status == 201;
        if (r.status == 429) {
            ++limited;
            EXPECT_EQ(TextField(r.body, "code"), "rate_limited");
            EXPECT_FALSE(r.retryAfter.empty());
        }
    }
    // Within one minute window, or two when the test straddles a minute.
    EXPECT_GE(accepted, 3);
    EXPECT_LE(accepted, 5);
    EXPECT_EQ(accepted + limited, 5);
    server.reset();

    cfg = TestConfig(redis_->Port());
    cfg.api.limits.requestsPerSecond = 5;  // a burst of ten, then five a second
    server = Start(cfg);
    HttpClient d(server->Port());
    int ok = 0, refused = 0;
    for (int i = 0; i < 30; ++i) {
        const int s = d.Call(http::verb::get, "/v1/health").status;
        ok += s == 200;
        refused += s == 429;
    }
    EXPECT_GE(ok, 10);
    // Ten from the burst plus five for each second the loop takes, so the bound holds as long as
    // the thirty calls finish in less than two seconds.
    EXPECT_LT(ok, 20);
    EXPECT_EQ(ok + refused, 30);
}

TEST_F(ServerApi, RegistrationsPerAddressAreBoundedAcrossInstances) {
    auto cfg = TestConfig(redis_->Port());
    cfg.api.limits.registrationsPerHour = 2;
    // A fresh address for this test's counter: the other tests register from 127.0.0.1.
    cfg.host = "127.0.0.2";
    // Two servers on the same Redis, so a limit counted there applies to both of them together.
    auto a = Start(cfg), b = Start(cfg);
    HttpClient ca(a->Port(), "127.0.0.2"), cb(b->Port(), "127.0.0.2");
    // The calls alternate between the servers, and a braced list is evaluated from left to right.
    // If each server counted for itself, each would admit its two and all four would succeed.
    std::vector<int> got = {
        ca.Call(http::verb::post, "/v1/players").status, cb.Call(http::verb::post, "/v1/players").status,
        ca.Call(http::verb::post, "/v1/players").status, cb.Call(http::verb::post, "/v1/players").status};
    EXPECT_EQ(std::count(got.begin(), got.end(), 201), 2);
    EXPECT_EQ(std::count(got.begin(), got.end(), 429), 2);
}

TEST_F(ServerApi, TheWebPageIsServedBesideTheApi) {
    const std::string root = TempDir("sb-page-");
    FILE* f = std::fopen((root + "/index.html").c_str(), "w");
    std::fputs("<html>page</html>", f);
    std::fclose(f);
    // Lies beside the root, and its path begins with the root's full path, so a check that merely
    // compared the start of the two strings would let it through.
    const std::string outside = root + "-secret.txt";
    f = std::fopen(outside.c_str(), "w");
    std::fputs("secret", f);
    std::fclose(f);
    auto cfg = TestConfig(redis_->Port());
    cfg.webRoot = root;
    auto server = Start(cfg);
    HttpClient c(server->Port());
    HttpReply r = c.Call(http::verb::get, "/");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<html>page</html>");
    EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
    EXPECT_NE(r.cacheControl, "no-store");
    // The link itself is inside the root but leads outside, so its request path contains nothing
    // suspicious and the target has to be checked.
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/link.txt").c_str()), 0);
    // The outside file's name without its folder, for use after "..": a root of /tmp/x gives
    // x-secret.txt.
    const std::string base = root.substr(root.rfind('/') + 1) + "-secret.txt";
    // Covers plain and percent-encoded climbs (%2f is a slash, %2e a dot), a hidden name, a
    // missing file, a double slash and the link. All get the same 404, so the reply does not tell
    // an existing outside file from a missing one.
    for (const std::string& bad :
         {"/../" + base, "/..%2f" + base, "/sub/../../" + base, std::string("/%2e%2e/x"), std::string("/.hidden"),
          std::string("/nothing.js"), std::string("//etc/passwd"), std::string("/link.txt")}) {
        SCOPED_TRACE(bad);
        r = c.Call(http::verb::get, bad);
        EXPECT_EQ(r.status, 404);
        // The word is in the outside file's text and also in its name, so a 404 page that repeated
        // the requested path would fail here too.
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
    // The API's answers are never kept by a cache, page or not.
    r = c.Call(http::verb::get, "/v1/health");
    EXPECT_EQ(r.cacheControl, "no-store");
}

}  // namespace
}  // namespace sb::test
