// The online leaderboard client against a server kept in memory behind the transport: it
// registers once, keeps every score with its record until the server answers (across a kill),
// sends nothing the server has answered again, and its screen shows the boards' states. The
// answers it reads are outside input: a table of bad ones is refused.
#include <gtest/gtest.h>

#include "tests/temp_dir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/system_overlay.h"
#include "engine/world_test_hook.h"
#include "online/leaderboard_api.h"
#include "online/online_game_services.h"
#include "online/score_outbox.h"
#include "platform/engine.h"

namespace {

using sb::online::HttpRequest;
using sb::online::HttpResponse;
using sb::online::OnlineGameServices;
using sb::online::Period;

// The board id that the tests hand to ReportScore and Add. The fake server matches only the
// "/v1/runs?board=" prefix and does not compare the id, so what counts here is that Add accepts
// its form, unlike "bad/board" further down.
constexpr const char* kBoard = "Kq7TzX2mWbR9pLc4Vd";
// The stem of the tokens given out: Answer appends the registration number, so the first player
// gets this text with 1 at the end and the second with 2. Two registrations can therefore be told
// apart by token.
constexpr const char* kToken = "tok-0123456789abcdef";

// One board row as JSON. The name is built from the id so that a test can look for "Player o1" on
// the screen. The date is in Unix seconds and stands for 2026-01-01 00:00 UTC, the text the screen
// test expects. The id goes in unescaped, so it must hold no quotes or backslashes.
std::string Entry(int rank, const std::string& id, int score) {
    return R"({"rank":)" + std::to_string(rank) + R"(,"id":")" + id + R"(","name":"Player )" + id + R"(","score":)" +
           std::to_string(score) + R"(,"run":"run)" + std::to_string(rank) + R"(","date":1767225600})";
}

// What the server knows; it outlives the clients (and their transports) of a test.
struct ServerState {
    // While this is false Answer returns status 0 before it looks at the request, so nothing is
    // registered or counted.
    bool up = true;
    bool hold = false;    // requests are taken and not answered (a slow server)
    int loseAnswers = 0;  // this many submissions are counted and their answers lost
    int registrations = 0;
    // Tokens the server still knows. A submission with any other bearer gets 401, and clearing the
    // list plays a server that lost its players.
    std::vector<std::string> tokens{};
    // Requests as they were sent, added in Send, so it also holds those that later fail, are
    // refused or wait under hold.
    std::vector<HttpRequest> seen;
    std::map<std::string, int> submissions;  // record -> times it arrived
    std::vector<std::string> counted;        // records counted, in order
    // Answer bodies by period, here and in around: index 0 is today, index 1 is all time.
    std::string top[2] = {R"({"entries":[]})", R"({"entries":[]})"};
    std::string around[2] = {R"({"entries":[],"me":null})", R"({"entries":[],"me":null})"};
    // Arrivals of all records, resent ones included. Requests that met a server that was down, an
    // unknown token or a forged record are not in the sum, because Answer returns before it
    // tallies them.
    int Submissions() const {
        int n = 0;
        for (const auto& [record, times] : submissions) n += times;
        return n;
    }
};

// Plays the server for one request and changes its state as it goes. The order of the checks
// matters: down, then registration, then the token, then forgery, and only then the tally, so a
// record turned away early leaves no mark in submissions or counted.
HttpResponse Answer(ServerState& s, const HttpRequest& r) {
    if (!s.up) return {0, "", "Could not connect to server"};
    // Drops the scheme and host. The URL must contain "/v1/": without it find gives npos and
    // substr throws.
    const auto path = r.url.substr(r.url.find("/v1/"));
    if (r.method == "POST" && path == "/v1/players") {
        const std::string token = kToken + std::to_string(++s.registrations);
        s.tokens.push_back(token);
        return {
            201,
            R"({"id":"p)" + std::to_string(s.registrations) + R"(","token":")" + token + R"(","name":"Brisk Otter"})",
            {}};
    }
    if (r.method == "POST" && path.rfind("/v1/runs?board=", 0) == 0) {
        if (std::find(s.tokens.begin(), s.tokens.end(), r.bearer) == s.tokens.end())
            return {401, R"({"error":"unknown token"})", {}};
        if (r.body.rfind("forged", 0) == 0) return {422, R"({"error":"claimed score 6, replay gives 5"})", {}};
        // The old count is compared before the increment shows: the first arrival tests 0 > 0 and
        // is new, the second tests 1 > 0 and is a repeat. Only a new record goes into counted.
        const bool again = s.submissions[r.body]++ > 0;
        if (!again) s.counted.push_back(r.body);
        // The answer is lost after the record was counted, so the client sees a failure for
        // something that succeeded. Its next try finds the record known and gets the 200 with
        // "duplicate" instead of a 201.
        if (s.loseAnswers > 0) {
            --s.loseAnswers;
            return {0, "", "Connection reset by peer"};
        }
        return again ? HttpResponse{200, R"({"run":"r","score":5,"duplicate":true})", {}}
                     : HttpResponse{201, R"({"run":"r","score":5,"best":5,"rank":1})", {}};
    }
    for (int p = 0; p < 2; ++p) {
        const std::string period = p == 0 ? "today" : "all";
        if (path.find("/top?period=" + period) != std::string::npos) return {200, s.top[p], {}};
        if (path.find("/around/me?period=" + period) != std::string::npos) return {200, s.around[p], {}};
    }
    return {404, R"({"error":"no such page"})", {}};
}

// Answers at the next Poll, as a transport's worker would.
struct FakeTransport final : sb::online::HttpTransport {
    // Holds the server by reference, so the ServerState must outlive the transport. Online sees to
    // this by declaring server before client.
    explicit FakeTransport(ServerState& s) : server(s) {}
    void Send(uint64_t id, HttpRequest request) override {
        // The request is copied here first, since the next line moves it away.
        server.seen.push_back(request);
        queue.emplace_back(id, std::move(request));
    }
    // The answer is worked out now and not in Send, so a change to up, tokens or top made in
    // between applies to requests already waiting. Under hold the queue is left as it is and is
    // answered once hold is cleared. The id tells the client which request an answer belongs to.
    void Poll(std::vector<std::pair<uint64_t, HttpResponse>>& out) override {
        if (server.hold) return;
        for (auto& [id, request] : queue) out.emplace_back(id, Answer(server, request));
        queue.clear();
    }
    ServerState& server;
    // Goes with the transport: a request not yet polled when Start replaces the client gets no
    // answer, as after a kill.
    std::vector<std::pair<uint64_t, HttpRequest>> queue;
};

// The bench for the client tests. The folder, server, records, clock and log last for the whole
// test, while Start replaces only the world and the client. What a new client knows of an earlier
// one must therefore come from the files in dir or from the server.
struct Online {
    std::string dir = sb::test::TempDir("sb-online-");
    ServerState server;
    std::map<int64_t, std::string> records;  // the recorder's finished runs by score
    // The client's clock in seconds. It moves only by what Frames is told to add, so a test
    // decides exactly when a retry pause is over.
    double now = 1000;
    std::vector<std::string> log;
    std::unique_ptr<sb::World> world;
    std::unique_ptr<OnlineGameServices> client;

    Online() {
        sb::Log::SetQuiet(true);
        // Set before Start, so the lines of the first sign-in are caught too.
        sb::Log::SetSink([this](sb::Log::Level, std::string_view line) { log.emplace_back(line); });
        Start();
    }
    ~Online() {
        // The client was given a reference to the world, so it goes first. The sink captures this
        // object and is taken out before the members are destroyed; until then lines logged during
        // the teardown still reach a live vector.
        client.reset();
        world.reset();
        sb::Log::SetSink(nullptr);
        sb::Log::SetQuiet(false);
    }
    // A new program start on the same data folder; the old client goes without a goodbye, as in a kill.
    void Start() {
        client.reset();
        world.reset();
        sb::ApplicationInfo info;
        info.dataPath = dir;
        world = std::make_unique<sb::World>(info);
        sb::WorldTestHook::WantUiDrawList(*world);  // the leaderboard screen's picture is read
        sb::online::OnlineConfig config;
        // FakeTransport answers in memory, so nothing is contacted at this address. It still
        // matters as the server's identity: a kept token is used only if it was stored for the
        // same server.
        config.server = "http://127.0.0.1:9";
        config.dataFolder = dir;
        // With these two values the pauses start from 2, 4, 8, 16 and then 30 seconds, before the
        // spread is added.
        config.retrySeconds = 2;
        config.retryMaxSeconds = 30;
        client = std::make_unique<OnlineGameServices>(*world, config, std::make_unique<FakeTransport>(server));
        client->clock = [this] { return now; };
        // Returning false means that no finished run with this score exists yet. The client asks
        // again on later frames, up to kRecordFrames, so a test can add the record after the
        // report.
        client->recordOf = [this](int64_t score, std::string& out) {
            const auto it = records.find(score);
            if (it == records.end()) return false;
            out = it->second;
            return true;
        };
        client->Initialize();
        client->Authenticate();
    }
    // The clock moves before the frame runs, so the client sees the new time in that same frame.
    // With the default of 0 any number of frames passes without ending a retry pause, although the
    // world itself advances by 1/60 s each time.
    void Frames(int n, double secondsEach = 0) {
        for (int i = 0; i < n; ++i) {
            now += secondsEach;
            sb::InputFeed(world->input()).BeginFrame();
            world->Frame(1.0 / 60);
        }
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        const sb::UiDrawList& list = sb::SystemOverlay::Of(*world).draw();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].kind == sb::UiDrawCommand::Kind::Text) out.push_back(list[i].text);
        return out;
    }
    // Matches a whole text and not a part of one: a row drawn as "Player p1  (you)" is not found
    // by "Player p1".
    bool Shows(const std::string& text) const {
        const auto t = Texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // Taps the middle of a control where it was last laid out, so the control must already be on
    // the screen. The tap is fed after BeginFrame and before the world's frame, which takes it in;
    // one more frame runs before the test reads the picture. A failed ASSERT leaves only this
    // helper, and the test goes on.
    void Click(const char* control) {
        const sb::UiRect* r = sb::SystemOverlay::Of(*world).FindControl(control);
        ASSERT_NE(r, nullptr) << control;
        sb::InputFeed feed(world->input());
        feed.BeginFrame();
        feed.FeedTap(r->center());
        world->Frame(1.0 / 60);
        Frames(1);
    }
    // Names that begin with a dot are skipped, which also leaves out "." and "..". A folder that
    // can't be opened counts as 0.
    int FilesIn(const std::string& folder) const {
        int n = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
};

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OnlineClient, RegistersOnceAndKeepsTheTokenForThePlayerAloneAndOutOfTheLog) {
    Online g;
    g.Frames(3);
    EXPECT_TRUE(g.client->authenticated());
    EXPECT_EQ(g.server.registrations, 1);
    const std::string file = g.dir + "/" + OnlineGameServices::kPlayerFile;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type. 0600 is read and write for the
    // owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string token = g.server.tokens.at(0);
    EXPECT_NE(Read(file).find(token), std::string::npos);

    // The next start signs in with the kept token; a file that others could read is closed to them.
    chmod(file.c_str(), 0644);
    g.Start();
    bool signedIn = false;
    // Start has already asked to sign in; this second call adds a callback, which must not run
    // inside the call itself.
    g.client->Authenticate([&](bool ok) { signedIn = ok; });
    EXPECT_FALSE(signedIn) << "results come at the frame boundary";
    g.Frames(2);
    EXPECT_TRUE(signedIn);
    EXPECT_EQ(g.server.registrations, 1);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    g.records[5] = "record-5";
    g.client->ReportScore(5, kBoard);
    g.Frames(3);
    ASSERT_EQ(g.server.counted.size(), 1u);
    // The token is the one from the first start, so it was read back from the player file and not
    // asked for again.
    EXPECT_EQ(g.server.seen.back().bearer, token);
    // The log covers both starts, so registering, reading the file and submitting are all checked
    // for the token.
    for (const std::string& line : g.log) EXPECT_EQ(line.find(token), std::string::npos) << line;

    // Another server's token is not offered to this one.
    std::ofstream(file) << R"({"server":"http://elsewhere:1","id":"x1","token":"tok-for-another-server-1"})";
    // The stream above is a temporary and closes at the end of its statement, so the file is
    // complete before this start reads it. The client must register anew, which takes the count
    // from 1 to 2.
    g.Start();
    g.Frames(2);
    EXPECT_EQ(g.server.registrations, 2);
}

TEST(OnlineClient, ScoresKeptWhileTheServerIsDownArriveOnceWhenItIsUpAcrossAKill) {
    Online g;
    g.Frames(2);
    ASSERT_TRUE(g.client->authenticated());
    g.server.up = false;
    for (int score : {5, 7, 9}) {
        g.records[score] = "record-" + std::to_string(score);
        g.client->ReportScore(score, kBoard);
        // One frame can send and the next take the failure, so the outbox has met the dead server
        // before the pauses are measured.
        g.Frames(2);
    }
    EXPECT_EQ(g.client->outbox().size(), 3u);
    const std::string outbox = g.dir + "/" + OnlineGameServices::kOutboxFolder;

    // Each failure doubles the pause before that score is tried again; frames alone send nothing.
    const std::size_t tries = g.server.seen.size();
    g.Frames(30);
    EXPECT_EQ(g.server.seen.size(), tries) << "no try before its pause is over";
    // A frame after the clock moved, then one to take the answer.
    auto later = [&](double seconds) {
        // The first frame jumps the clock and may send. The second leaves the clock alone and
        // polls, so a new pause starts from the same moment.
        g.Frames(1, seconds);
        g.Frames(1);
    };
    later(2.6);  // past the first pause (2 s, stretched by at most a quarter)
    EXPECT_EQ(g.server.seen.size(), tries + 1) << "one try for the whole outbox";
    // The second pause is 4 s, stretched to less than 5. After this step 2.6 s have passed, too
    // few for a try; after the next it is 5.2 s, more than the longest stretch.
    later(2.6);
    EXPECT_EQ(g.server.seen.size(), tries + 1) << "the second pause is twice as long";
    later(2.6);
    EXPECT_EQ(g.server.seen.size(), tries + 2);

    // Stopped while the server is down: the scores are in the data folder, and the next start
    // sends them; the first one's answer is lost after the server counted it.
    g.Start();
    // Checked before any frame of the new client has run, so the three files were written by the
    // old one while it was still running.
    EXPECT_EQ(g.FilesIn(outbox), 3);
    EXPECT_EQ(g.client->outbox().size(), 3u);
    g.server.up = true;
    g.server.loseAnswers = 1;
    g.Frames(40, 1);
    // Oldest first, and each record once although record-5 arrived twice.
    EXPECT_EQ(g.server.counted, (std::vector<std::string>{"record-5", "record-7", "record-9"}));
    EXPECT_EQ(g.server.submissions["record-5"], 2) << "resent after its answer was lost, counted once";
    EXPECT_EQ(g.client->outbox().size(), 0u);
    // Arrivals include resent records, so a single needless send later on would raise this number.
    const int sent = g.server.Submissions();
    // 500 seconds for the running client, then a restart and 100 more: an answered score must be
    // gone both from memory and from the folder.
    g.Frames(100, 5);
    g.Start();
    EXPECT_EQ(g.FilesIn(outbox), 0);
    g.Frames(20, 5);
    EXPECT_EQ(g.server.Submissions(), sent) << "nothing answered is sent again";
}

TEST(OnlineClient, RefusedScoresAreDroppedAndAForgottenTokenIsReplaced) {
    Online g;
    g.Frames(2);
    g.records[6] = "forged-6";
    g.client->ReportScore(6, kBoard);
    g.Frames(3);
    EXPECT_EQ(g.client->refused(), 1);
    EXPECT_EQ(g.client->outbox().size(), 0u);
    const auto refusal = std::find_if(g.log.begin(), g.log.end(), [](const std::string& l) {
        return l.find("claimed score 6, replay gives 5") != std::string::npos;
    });
    EXPECT_NE(refusal, g.log.end()) << "the server's reason is logged";
    // 500 seconds is far beyond the 30 second cap on pauses, so a refused score still waiting for
    // a retry would show up by now.
    g.Frames(50, 10);
    // The fake server refuses a forged record before tallying it, so this stays 0 however often it
    // is sent. The count over seen below is what proves the single send.
    EXPECT_EQ(g.server.submissions.count("forged-6"), 0u);
    EXPECT_EQ(std::count_if(g.server.seen.begin(), g.server.seen.end(),
                            [](const HttpRequest& r) { return r.body == "forged-6"; }),
              1);

    // The server lost its players: the client registers again and the score still arrives.
    g.server.tokens.clear();
    g.records[8] = "record-8";
    g.client->ReportScore(8, kBoard);
    // The first try carries the old token and gets 401. The client then has to register, receive
    // the second token and send the same record again, all within these 30 seconds.
    g.Frames(30, 1);
    EXPECT_EQ(g.server.registrations, 2);
    EXPECT_EQ(g.server.counted, std::vector<std::string>{"record-8"});
}

TEST(OnlineClient, AReportIsSentOnceWithItsRunsRecordAndNotAtAllWithoutOne) {
    Online g;
    g.Frames(2);
    std::vector<int> results;
    // The continue offer reports the score before the run has ended; the end screen again.
    g.client->ReportScore(12, kBoard, [&](bool ok) { results.push_back(ok); });
    // There is no record for 12 yet, so the first report waits through these frames without
    // sending anything.
    g.Frames(5);
    g.records[12] = "record-12";
    g.client->ReportScore(12, kBoard, [&](bool ok) { results.push_back(ok); });
    g.Frames(5);
    // Both callers are told of success although the two reports led to one submission.
    EXPECT_EQ(results, (std::vector<int>{1, 1}));
    EXPECT_EQ(g.server.submissions["record-12"], 1);
    g.client->ReportScore(12, kBoard, [&](bool ok) { results.push_back(ok); });
    g.Frames(5);
    EXPECT_EQ(g.server.submissions["record-12"], 1) << "a run the server counted is not sent again";

    // A score whose run never ended (a continue taken) is given up without a send.
    g.client->ReportScore(30, kBoard, [&](bool ok) { results.push_back(ok); });
    // Score 30 has no record at any time. The client stops asking after kRecordFrames frames, and
    // the two extra leave room for the result to be delivered.
    g.Frames(OnlineGameServices::kRecordFrames + 2);
    EXPECT_EQ(results.back(), 0);
    EXPECT_EQ(g.server.Submissions(), 1);
}

TEST(OnlineLeaderboardScreen, ShowsLoadingOfflineEmptyAndTheBoardsWithThePlayerAndNeighbours) {
    Online g;
    g.Frames(2);
    g.records[3] = "record-3";
    g.client->ReportScore(3, kBoard);
    g.Frames(3);
    // The server chose this id at registration. The board rows below must use the same one, or the
    // screen could not mark the player's row.
    const std::string me = g.client->playerId();

    // Today: ten others on top, the player 14th between two neighbours each side.
    std::string top = R"({"period":"today","entries":[)";
    for (int r = 1; r <= 10; ++r) top += (r > 1 ? "," : "") + Entry(r, "o" + std::to_string(r), 500 - r * 10);
    // Only today's answers are filled in. Index 1 keeps its empty list, which the all time tab
    // needs further down.
    g.server.top[0] = top + "]}";
    g.server.around[0] = R"({"entries":[)" + Entry(12, "n12", 60) + "," + Entry(13, "n13", 55) + "," +
                         Entry(14, me, 50) + "," + Entry(15, "n15", 45) + "," + Entry(16, "n16", 40) + R"(],"me":)" +
                         Entry(14, me, 50) + "}";
    // Holding the answers keeps the screen in its loading state for as long as the test wants to
    // look at it.
    g.server.hold = true;
    g.client->ShowLeaderboardUI();
    g.Frames(2);
    EXPECT_TRUE(g.client->leaderboardShown());
    EXPECT_TRUE(g.Shows("Loading..."));
    g.server.hold = false;
    g.Frames(2);
    EXPECT_FALSE(g.Shows("Loading..."));
    EXPECT_TRUE(g.Shows("Player o1"));
    // The top list ends at rank 10 and the neighbours begin at 12, so rank 11 is in neither
    // answer, and the dots are drawn as a text of their own.
    EXPECT_TRUE(g.Shows("..."));
    EXPECT_TRUE(g.Shows("Player n12"));
    EXPECT_TRUE(g.Shows("Player n16"));
    EXPECT_TRUE(g.Shows("Player " + me + "  (you)"));
    // Shows compares whole texts, so the rank has to be drawn apart from the name and the score.
    EXPECT_TRUE(g.Shows("14"));
    EXPECT_TRUE(g.Shows("2026-01-01 00:00"));

    // All time: nobody yet.
    g.Click("LeaderboardAllTime");
    EXPECT_EQ(g.client->tab(), Period::AllTime);
    EXPECT_TRUE(g.Shows("No scores yet"));

    // Closed and opened again with the server gone: what was read stays; a board never read is offline.
    g.Click("LeaderboardClose");
    EXPECT_FALSE(g.client->leaderboardShown());
    // The new client has not read any board, and the pages the old one had are not carried over.
    // Today is therefore offline too, although it was shown a moment ago.
    g.Start();
    g.server.up = false;
    g.client->ShowLeaderboardUI();
    g.Frames(3);
    EXPECT_TRUE(g.Shows("Offline"));
    EXPECT_TRUE(g.Shows("Your scores are kept and sent later."));
    g.Click("LeaderboardToday");
    EXPECT_TRUE(g.Shows("Offline"));
    EXPECT_EQ(g.client->board(Period::Today).state, OnlineGameServices::State::Offline);
    g.server.up = true;
    sb::InputFeed feed(g.world->input());
    feed.BeginFrame();
    // Press and release are both fed before one world frame, so a quick tap of the key must be
    // enough.
    feed.FeedKey(sb::Key::Escape, true);
    feed.FeedKey(sb::Key::Escape, false);
    g.world->Frame(1.0 / 60);
    g.Frames(1);
    EXPECT_FALSE(g.client->leaderboardShown()) << "the back key closes it";
}

TEST(LeaderboardApi, AnswersThatBreakThePromiseAreRefusedWhole) {
    const std::string good = Entry(1, "p1", 10);
    struct Case {
        std::string body;
        bool ok;
    };
    // Each bad body breaks one rule: ranks start at 1, scores are whole, not negative and must fit
    // the type (18446744073709551615 is 2^64 - 1, too big for a signed 64-bit number), ids and
    // runs hold no path parts, and a name is required. The last case has a sound list and a bad
    // "me", and still the whole answer is refused.
    const Case cases[] = {
        {R"({"entries":[)" + good + "]}", true},
        {R"({"entries":[)" + good + R"(],"me":)" + good + "}", true},
        {R"({"entries":[]})", true},
        {R"({"entries":{}})", false},
        {R"({"entry":[]})", false},
        {"[]", false},
        {"{not json", false},
        {R"({"entries":[{"rank":1,"id":"p1","name":"A","score":"10"}]})", false},
        {R"({"entries":[{"rank":0,"id":"p1","name":"A","score":10}]})", false},
        {R"({"entries":[{"rank":1,"id":"p1","name":"A","score":-1}]})", false},
        {R"({"entries":[{"rank":1,"id":"p1","name":"A","score":18446744073709551615}]})", false},
        {R"({"entries":[{"rank":1,"id":"p1","name":"A","score":1.5}]})", false},
        {R"({"entries":[{"rank":1,"id":"../admin","name":"A","score":1}]})", false},
        {R"({"entries":[{"rank":1,"id":"p1","name":"A","score":1,"run":"r/../../x"}]})", false},
        {R"({"entries":[{"rank":1,"id":"p1","score":1}]})", false},
        {R"({"entries":[)" + good + R"(],"me":{"rank":"x"}})", false},
    };
    for (const Case& c : cases) {
        sb::online::BoardPage page;
        // Three empty rows serve as a marker. The good bodies hold at most one entry, so a size of
        // 3 after a refusal shows that the page was not touched.
        page.entries.resize(3);
        const bool ok = sb::online::ParseBoard(c.body, page);
        EXPECT_EQ(ok, c.ok) << c.body;
        if (!ok) {
            EXPECT_EQ(page.entries.size(), 3u) << "nothing half-filled: " << c.body;
        }
    }
    std::string many = R"({"entries":[)";
    // The <= makes one row more than kMaxEntries, the shortest list that must be refused for its
    // length.
    for (std::size_t i = 0; i <= sb::online::kMaxEntries; ++i) many += (i ? "," : "") + good;
    sb::online::BoardPage page;
    EXPECT_FALSE(sb::online::ParseBoard(many + "]}", page)) << "a page longer than any asked for";

    // Names are shown as printable text of bounded length, cut at a character's boundary.
    ASSERT_TRUE(sb::online::ParseBoard(
        R"({"entries":[{"rank":1,"id":"p1","name":"Ann\u0007\nLee \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9","score":1,"date":"2026-01-02T03:04:05Z"}]})",
        page));
    // The bell and the newline each become one space, which gives the two spaces after "Ann".
    EXPECT_EQ(page.entries[0].name.substr(0, 9), "Ann  Lee ");
    EXPECT_LE(page.entries[0].name.size(), sb::online::kMaxName);
    // The plain start of the name is 9 bytes and each accented letter after it takes 2, so a name
    // cut between letters has an odd length. An even one would mean that half a letter was left at
    // the end.
    EXPECT_EQ(page.entries[0].name.size() % 2, 1u) << "whole two-byte characters only";
    // A date may also come as ISO text: the T becomes a space, and the seconds and the Z are
    // dropped.
    EXPECT_EQ(page.entries[0].date, "2026-01-02 03:04");

    // A token that could end a header line, or an id that could leave a path, is no registration.
    sb::online::Registration r;
    EXPECT_TRUE(sb::online::ParseRegistration(R"({"id":"p1","token":"abcdefghijklmnop","name":"N"})", r));
    // The JSON parser turns \r\n into a real line break, so the check has to look at the parsed
    // token and not at the raw body.
    EXPECT_FALSE(sb::online::ParseRegistration(R"({"id":"p1","token":"abcdefgh\r\nX-Evil: 1","name":"N"})", r));
    EXPECT_FALSE(sb::online::ParseRegistration(R"({"id":"p1","token":"short","name":"N"})", r));
    EXPECT_FALSE(sb::online::ParseRegistration(R"({"id":"p/1","token":"abcdefghijklmnop"})", r));
    EXPECT_FALSE(sb::online::ParseRegistration(R"({"id":"p1","token":123})", r));
}

TEST(LeaderboardApi, EachSubmissionAnswerIsFinalOrWorthAnotherTry) {
    using sb::online::Submission;
    struct Case {
        int status;
        const char* body;
        Submission expected;
    };
    // The status decides first. A 200 is final even if its body can't be read, since the server
    // has taken the run, and only a boolean true makes it a Duplicate. Of the 4xx answers here 408
    // and 429 are passing troubles and worth a retry, 401 calls for a new token, and the others
    // would come out the same again. Status 0, a redirect and the 5xx keep the score for later.
    for (const Case c :
         {Case{201, "{}", Submission::Accepted}, Case{200, R"({"duplicate":true})", Submission::Duplicate},
          Case{200, R"({"duplicate":"yes"})", Submission::Accepted}, Case{200, "oops", Submission::Accepted},
          Case{401, "", Submission::Unauthorized}, Case{408, "", Submission::Retry}, Case{429, "", Submission::Retry},
          Case{400, "", Submission::Refused}, Case{413, "", Submission::Refused}, Case{422, "", Submission::Refused},
          Case{426, "", Submission::Refused}, Case{500, "", Submission::Retry}, Case{503, "", Submission::Retry},
          Case{302, "", Submission::Retry}, Case{0, "", Submission::Retry}})
        EXPECT_EQ(sb::online::ClassifySubmission(HttpResponse{c.status, c.body, {}}), c.expected) << c.status << c.body;
}

TEST(ScoreOutbox, PausesDoubleUpToTheCapWithABoundedSpread) {
    for (uint64_t salt : {1ull, 77ull, 123456789ull}) {
        double previous = 0;
        for (int failures = 1; failures <= 12; ++failures) {
            const double d = sb::online::RetryDelay(failures, 2, 60, salt);
            // Failures 1 to 5 give 2, 4, 8, 16 and 32; the sixth would give 64 and is cut to 60,
            // as are all after it.
            const double base = std::min(60.0, 2.0 * (1 << (failures - 1)));
            EXPECT_GE(d, base);
            EXPECT_LT(d, base * 1.25);
            // Growth is sure only while the base doubles: 4 is more than 2 * 1.25 = 2.5. At the
            // cap both pauses are 60 plus a spread, and the later one may be the shorter.
            if (base < 30) {
                EXPECT_GT(d, previous) << failures;
            }
            previous = d;
        }
    }
    // 75 is the cap of 60 with the full quarter added. A plain shift by this many failures would
    // overflow, so the count has to be limited before the doubling.
    EXPECT_LT(sb::online::RetryDelay(1 << 30, 2, 60, 1), 75.0) << "no overflow for a very long outage";
}

TEST(ScoreOutbox, KeepsEachRunOnceAndSetsAsideWhatIsNotAKeptRun) {
    const std::string dir = sb::test::TempDir("sb-outbox-");
    {
        // This box is gone at the end of the block, so the next one can know the two runs only
        // from the folder.
        sb::online::ScoreOutbox box;
        box.Open(dir);
        using Added = sb::online::ScoreOutbox::Added;
        EXPECT_EQ(box.Add(kBoard, "record-a", 0), Added::Kept);
        // The same board and record count as the same run, so reporting it again adds nothing.
        EXPECT_EQ(box.Add(kBoard, "record-a", 0), Added::Known);
        EXPECT_EQ(box.Add(kBoard, "record-b", 0), Added::Kept);
        EXPECT_EQ(box.Add("bad/board", "record-c", 0), Added::Refused);
        EXPECT_EQ(box.Add(kBoard, "", 0), Added::Refused);
        // One byte over the limit, the smallest record that is too long.
        EXPECT_EQ(box.Add(kBoard, std::string(sb::online::ScoreOutbox::kMaxRecord + 1, 'x'), 0), Added::Refused);
    }
    // A write a kill cut short, a file with a key that is not its content's, and a stranger.
    std::ofstream(dir + "/0123456789abcdef.run.tmp") << "switchback-outbox 1\n9\n" << kBoard << "\nhalf";
    std::ofstream(dir + "/0123456789abcdef.run") << "switchback-outbox 1\n9\n" << kBoard << "\nrecord-z";
    std::ofstream(dir + "/notes.txt") << "hello";
    sb::online::ScoreOutbox box;
    box.Open(dir);
    ASSERT_EQ(box.size(), 2u);
    std::vector<std::string> records;
    for (const auto& item : box.items()) records.push_back(item.record);
    EXPECT_EQ(records, (std::vector<std::string>{"record-a", "record-b"})) << "in the order they were kept";
    struct stat st {};
    // A stat that fails means the file no longer exists. The cut-off write is deleted, while the
    // two other files are only renamed with ".bad", so their content is still there to look at.
    EXPECT_NE(stat((dir + "/0123456789abcdef.run.tmp").c_str(), &st), 0) << "the half-written one is gone";
    EXPECT_EQ(stat((dir + "/0123456789abcdef.run.bad").c_str(), &st), 0);
    EXPECT_EQ(stat((dir + "/notes.txt.bad").c_str(), &st), 0);
    box.Remove(box.items()[0].key);
    // The next box opens the folder while this one is still alive, so the removal has to be on
    // disk by now.
    box.Flush();
    sb::online::ScoreOutbox again;
    again.Open(dir);
    // Only record-b is left. The files renamed to ".bad" by the last opening are not taken for
    // runs.
    EXPECT_EQ(again.size(), 1u);
}

}  // namespace
