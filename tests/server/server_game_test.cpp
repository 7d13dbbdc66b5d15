// The game against the leaderboard server, each a process of its own on loopback with a Redis the
// test starts: three players' autopiloted runs reach the board verified by replay, one can be
// watched from the game's leaderboard screen, and scores kept while the server was down arrive
// once each when it is up.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/http_client.h"
#include "tests/server/redis_fixture.h"
#include "tests/temp_dir.h"

namespace sb::test {
namespace {

namespace http = boost::beast::http;

constexpr const char* kGameBoard = "Kq7TzX2mWbR9pLc4Vd";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int FilesIn(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// The leaderboard server as its own process on `port`.
struct LeaderboardServer {
    pid_t pid = -1;
    uint16_t port = 0;
    bool Start(uint16_t redisPort, const std::string& dir, uint16_t at) {
        port = at;
        pid = Spawn({SB_SERVER_BINARY, "--listen", "127.0.0.1:" + std::to_string(port), "--redis",
                     "127.0.0.1:" + std::to_string(redisPort), "--quiet"},
                    dir + "/server.log");
        for (int i = 0; i < 200 && pid > 0; ++i) {
            if (HttpClient(port).Call(http::verb::get, "/v1/health").status == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
    ~LeaderboardServer() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

// One autopiloted session of the game; its exit code.
int PlayGame(const std::string& data, const std::string& server, int runs, int seed, const std::string& report) {
    const pid_t pid = Spawn({SB_BINARY, "--headless", "--autoplay", "--runs", std::to_string(runs), "--seed",
                             std::to_string(seed), "--leaderboard", server, "--data-dir", data, "--report", report},
                            data + ".out");
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<int64_t> ReportedScores(const std::string& report) {
    std::vector<int64_t> scores;
    const auto j = nlohmann::json::parse(Slurp(report), nullptr, false);
    if (j.is_object() && j.contains("runs"))
        for (const auto& r : j["runs"]) scores.push_back(r.value("score", int64_t{-1}));
    return scores;
}

nlohmann::json Get(uint16_t port, const std::string& target) {
    const HttpReply r = HttpClient(port).Call(http::verb::get, target);
    EXPECT_EQ(r.status, 200) << target << " " << r.body;
    return nlohmann::json::parse(r.body, nullptr, false);
}

TEST(GameAgainstServer, AutopilotedRunsAreVerifiedAndShownOnTheBoard) {
    if (kSanitized) GTEST_SKIP() << "the game's exit waits 5 s for its scores, less than a sanitized replay takes";
    const std::string dir = TempDir("sb-game-server-");
    RedisProcess redis;
    ASSERT_TRUE(redis.Start(dir + "/redis"));
    LeaderboardServer server;
    ASSERT_TRUE(server.Start(redis.Port(), dir, FreePort()));
    // Three players: the first plays two runs in one session, the others one each.
    std::map<std::string, int64_t> best;  // player id -> best score
    std::string first;
    for (int p = 0; p < 3; ++p) {
        const std::string data = dir + "/game" + std::to_string(p);
        const std::string report = data + ".json";
        const int runs = p == 0 ? 2 : 1;
        ASSERT_EQ(PlayGame(data, server.url(), runs, 11 + p, report), 0) << Slurp(data + ".out");
        const std::vector<int64_t> scores = ReportedScores(report);
        ASSERT_EQ(scores.size(), static_cast<std::size_t>(runs));
        const std::string log = Slurp(data + "/switchback.log");
        EXPECT_EQ(Count(log, "verified and counted"), runs) << log;
        EXPECT_EQ(FilesIn(data + "/leaderboard-outbox"), 0) << "nothing is left waiting";
        const auto player = nlohmann::json::parse(Slurp(data + "/leaderboard-player.json"), nullptr, false);
        ASSERT_TRUE(player.is_object());
        EXPECT_EQ(log.find(player.value("token", "-")), std::string::npos) << "the token is never logged";
        best[player.value("id", "")] = *std::max_element(scores.begin(), scores.end());
        if (p == 0) first = data;
    }
    ASSERT_EQ(best.size(), 3u);

    // Each player's best on both boards, highest first, and the run behind each can be fetched.
    for (const char* period : {"all", "today"}) {
        const auto top = Get(server.port, std::string("/v1/boards/") + kGameBoard + "/top?period=" + period + "&n=10");
        ASSERT_TRUE(top.is_object() && top["entries"].is_array()) << top.dump();
        ASSERT_EQ(top["entries"].size(), 3u) << top.dump();
        int64_t previous = INT64_MAX;
        for (const auto& e : top["entries"]) {
            const int64_t score = e.value("score", int64_t{-1});
            EXPECT_EQ(score, best[e.value("id", "")]) << e.dump();
            EXPECT_LE(score, previous);
            previous = score;
            const HttpReply record = HttpClient(server.port).Call(http::verb::get, "/v1/runs/" + e.value("run", ""));
            EXPECT_EQ(record.status, 200);
            EXPECT_FALSE(record.body.empty());
        }
    }
    const std::string data = first;

    // In the window: the menu's leaderboard button, the best run's play button; the run plays
    // (fast) and the game starts again at its menu.
    const std::string script = dir + "/watch.txt";
    std::ofstream(script) << "3 click ButtonLeaderboard\n4.5 click LeaderboardWatch1\n";
    // Real GL under SDL's offscreen driver, whose driver libraries keep a few blocks to the end.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* asan = getenv("ASAN_OPTIONS");
    const std::string asanBefore = asan ? asan : "";
    setenv("ASAN_OPTIONS", (asanBefore + ":detect_leaks=0").c_str(), 1);
    const pid_t pid = Spawn({SB_BINARY, "--leaderboard", server.url(), "--data-dir", data, "--input-script", script,
                             "--replay-speed", "100", "--frames", "330"},
                            dir + "/watch.out");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    if (asan)
        setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir + "/watch.out");
    const std::string watched = Slurp(dir + "/watch.out");
    EXPECT_EQ(Count(watched, "Leaderboard: watching a run of "), 1) << watched;
    EXPECT_EQ(Count(watched, "data folder " + data), 2) << "a new session after the run: " << watched;
}

TEST(GameAgainstServer, ScoresKeptWhileTheServerIsDownArriveOnceWhenItIsUp) {
    if (kSanitized) GTEST_SKIP() << "the game's exit waits 5 s for its scores, less than a sanitized replay takes";
    const std::string dir = TempDir("sb-game-server-down-");
    RedisProcess redis;
    ASSERT_TRUE(redis.Start(dir + "/redis"));
    const uint16_t port = FreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string data = dir + "/game";

    // Down: three runs kept in the data folder, the program ends without waiting for the server.
    ASSERT_EQ(PlayGame(data, url, 3, 21, dir + "/down.json"), 0) << Slurp(data + ".out");
    EXPECT_EQ(FilesIn(data + "/leaderboard-outbox"), 3);
    const std::vector<int64_t> kept = ReportedScores(dir + "/down.json");
    ASSERT_EQ(kept.size(), 3u);

    // Up: the next session registers and sends the three and its own run, each once.
    LeaderboardServer server;
    ASSERT_TRUE(server.Start(redis.Port(), dir, port));
    const std::size_t before = Slurp(data + "/switchback.log").size();
    ASSERT_EQ(PlayGame(data, url, 1, 22, dir + "/up.json"), 0) << Slurp(data + ".out");
    std::string log = Slurp(data + "/switchback.log").substr(before);
    EXPECT_EQ(Count(log, "verified and counted"), 4) << log;
    EXPECT_EQ(Count(log, "already counted"), 0) << log;
    EXPECT_EQ(FilesIn(data + "/leaderboard-outbox"), 0);

    // And again: only the new session's run goes; nothing answered is sent a second time.
    const std::size_t again = Slurp(data + "/switchback.log").size();
    ASSERT_EQ(PlayGame(data, url, 1, 23, dir + "/again.json"), 0);
    log = Slurp(data + "/switchback.log").substr(again);
    EXPECT_EQ(Count(log, "verified and counted"), 1) << log;
    EXPECT_EQ(Count(log, "already counted"), 0) << log;

    std::vector<int64_t> all = kept;
    for (const char* r : {"/up.json", "/again.json"})
        for (int64_t s : ReportedScores(dir + r)) all.push_back(s);
    const auto top = Get(server.port, std::string("/v1/boards/") + kGameBoard + "/top?period=all&n=10");
    ASSERT_TRUE(top.is_object() && top["entries"].is_array() && top["entries"].size() == 1u) << top.dump();
    EXPECT_EQ(top["entries"][0].value("score", int64_t{-1}), *std::max_element(all.begin(), all.end()));
}

}  // namespace
}  // namespace sb::test
