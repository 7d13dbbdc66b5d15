// The simulated SDKs' settings: the file in the data folder, the command line over it, and a bad
// value refused with one line that names it.
#include <gtest/gtest.h>

#include "tests/temp_dir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/sdk_config.h"

namespace {

// Exercises the settings code through LoadSdkConfig, ApplySetting and LoadPushFile, and again
// through the built program. The in-process tests start from a default SdkConfig and look for the
// setting's name or the line number in the returned error text. The whole-program tests run
// SB_BINARY through the shell with a data folder from TempDir, send stderr to a file in that
// folder, and read it back once the program has ended. Tests with many inputs loop over a table of
// cases, where a null pointer marks the case that has no file, no log line or no accepted value.
std::string TempDir() { return sb::test::TempDir("sb-sdkcfg-"); }

// The stream is a temporary, so the text is flushed and the file closed before Write returns, and
// a program started next reads it whole.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(SdkConfig, TheCommandLineWinsOverTheSettingsFile) {
    const std::string dir = TempDir();
    // One number is bare and the other is in quotes, so both JSON forms must load.
    Write(dir + "/settings.json", R"({"ads-fill": 0.25, "ads-latency": "2", "fetch": "slow", "services": "off"})");
    sb::sdk::SdkConfig c;
    std::string error;
    // Only ads-fill and fetch are given on both sides. The fill goes from 0.25 to 0.75 and fetch
    // from slow to throttled, while ads-latency and services must keep the file's values.
    ASSERT_TRUE(sb::sdk::LoadSdkConfig(c, dir, {{"ads-fill", "0.75"}, {"fetch", "throttled"}}, error)) << error;
    EXPECT_DOUBLE_EQ(c.ads.fill, 0.75);
    EXPECT_DOUBLE_EQ(c.ads.latency, 2);
    EXPECT_EQ(c.fetch, sb::sdk::FetchOutcome::Throttled);
    EXPECT_FALSE(c.services);
}

// Each fetch outcome by its name, through the whole program: the boot loader's row for it in the
// log (a pending fetch warns; one failed as invalid has no line of its own), and a normal exit.
TEST(SdkConfig, EveryFetchOutcomeRunsByItsName) {
    struct Case {
        sb::sdk::FetchOutcome outcome;
        const char* line;  // the fetch's line, or none
    };
    using F = sb::sdk::FetchOutcome;
    // The enum value is kept beside the expected row so that one loop checks the name's round trip
    // and the program's behaviour.
    for (const Case c :
         {Case{F::Ok, "[info] GRemoteConfig - Remote data loaded"},
          Case{F::Fail, "[error] GRemoteConfig - Fetch failed"},
          Case{F::Throttled, "[error] GRemoteConfig - Fetch throttled"},
          Case{F::Pending, "[warning] GRemoteConfig - Latest Fetch call still pending."}, Case{F::Invalid, nullptr}}) {
        const char* name = sb::sdk::FetchOutcomeName(c.outcome);
        SCOPED_TRACE(name);
        sb::sdk::SdkConfig cfg;
        std::string error;
        // The name printed for an outcome must be accepted back as a setting and give the same
        // outcome; the command below relies on that same spelling.
        ASSERT_TRUE(sb::sdk::ApplySetting(cfg, "fetch", name, error, true)) << error;
        EXPECT_EQ(cfg.fetch, c.outcome);
        const std::string dir = TempDir();
        const std::string err = dir + "/stderr.txt";
        const std::string cmd = std::string(SB_BINARY) + " --headless --frames 90 --data-dir " + dir + " --fetch " +
                                name + " >/dev/null 2>" + err;
        // std::system waits for the command and returns a wait status, not the exit code, so
        // WIFEXITED has to hold before WEXITSTATUS means anything.
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        // Set-up must finish whatever the fetch did, so this row is expected for failed,
        // throttled, pending and invalid fetches too.
        EXPECT_NE(s.find("[info] GLoading - Remote configuration set-up finished"), std::string::npos) << s;
        if (c.line) {
            EXPECT_NE(s.find(c.line), std::string::npos) << s;
        } else {
            // Looks for the bare tag, so a row of any level from it fails the invalid case.
            EXPECT_EQ(s.find("GRemoteConfig"), std::string::npos) << s;
        }
    }
    // Slow is not in the table above, so only its name is checked here.
    EXPECT_STREQ(sb::sdk::FetchOutcomeName(F::Slow), "slow");
}

TEST(SdkConfig, BadValuesAreNamed) {
    struct Case {
        const char* name;
        const char* value;
        const char* error;
    };
    // The values sit just outside what is accepted: 1.5 is too high for a fill and -0.1 too low
    // for a failure rate. "nan" parses as a number but compares false with every bound, and "3s"
    // starts with a valid number, so reading only its front would let it through.
    for (const Case c : {Case{"ads-fill", "1.5", "--ads-fill"}, Case{"ads-fail", "-0.1", "--ads-fail"},
                         Case{"ads-latency", "nan", "--ads-latency"}, Case{"ads-latency", "3s", "--ads-latency"},
                         Case{"services", "yes", "--services"}, Case{"fetch", "sometimes", "--fetch"},
                         Case{"colour", "red", "unknown setting --colour"}}) {
        sb::sdk::SdkConfig cfg;
        std::string error;
        EXPECT_FALSE(sb::sdk::ApplySetting(cfg, c.name, c.value, error, true)) << c.name << " " << c.value;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(SdkConfig, ALeaderboardServerIsAPlainWebAddressOrRefused) {
    struct Case {
        const char* text;
        const char* kept;  // none: refused
    };
    // An accepted address loses its trailing slash, so "/game/v/" is kept as "/game/v". The
    // refused ports surround the valid range: 0 is below it and 65536 is one past the largest
    // 16-bit port.
    for (const Case c :
         {Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
          Case{"https://scores.example.org/", "https://scores.example.org"},
          Case{"https://scores.example.org/game/v/", "https://scores.example.org/game/v"},
          Case{"http://[::1]:9000", "http://[::1]:9000"}, Case{"ftp://host", nullptr}, Case{"http://", nullptr},
          Case{"http://host:0", nullptr}, Case{"http://host:65536", nullptr}, Case{"http://host:80x", nullptr},
          Case{"http://host:", nullptr}, Case{"http://user:pw@host", nullptr}, Case{"http://host/a?x=1", nullptr},
          Case{"http://host/a#top", nullptr}, Case{"http://host/a b", nullptr}, Case{"http://ho\rst", nullptr},
          Case{"http://[::1", nullptr}, Case{"host:8080", nullptr}}) {
        sb::sdk::SdkConfig cfg;
        std::string error;
        // The last argument selects how an error names the setting: false gives the quoted key as
        // in the JSON file, true gives the command-line form with two dashes.
        const bool ok = sb::sdk::ApplySetting(cfg, "leaderboard", c.text, error, false);
        EXPECT_EQ(ok, c.kept != nullptr) << c.text;
        if (c.kept) {
            EXPECT_EQ(cfg.leaderboard, c.kept) << c.text;
        } else {
            EXPECT_NE(error.find("\"leaderboard\""), std::string::npos) << error;
        }
    }
}

TEST(SdkConfig, ABadSettingsFileOrValueEndsTheProgramWithOneLineAndCode2) {
    struct Case {
        const char* file;  // settings.json, or none
        const char* args;
        const char* named;
    };
    // Each failure is tried from the side it can come from, so the expected name is a quoted key
    // for the file and a dashed option for the command line. Unused args are an empty string and
    // not null, because they are appended to the command.
    for (const Case c : {Case{nullptr, "--ads-fill 2", "--ads-fill"}, Case{"{not json", "", "settings.json"},
                         Case{R"({"ads-fail": "often"})", "", "\"ads-fail\""},
                         Case{nullptr, "--push /nonexistent/push.jsonl", "push file"},
                         Case{R"({"leaderboard": "gopher://old"})", "", "\"leaderboard\""},
                         Case{nullptr, "--leaderboard localhost:1", "--leaderboard"}}) {
        const std::string dir = TempDir();
        if (c.file) Write(dir + "/settings.json", c.file);
        const std::string err = dir + "/stderr.txt";
        const std::string cmd =
            std::string(SB_BINARY) + " --headless --frames 1 --data-dir " + dir + " " + c.args + " >/dev/null 2>" + err;
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.args;
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        EXPECT_NE(s.find(c.named), std::string::npos) << s;
        // Exactly one newline: a second log line fails the test, and so does a message without its
        // line end.
        EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1) << s;
    }
}

TEST(SdkConfig, PushFilesKeepTheDataOrderAndNameTheirBadLine) {
    const std::string dir = TempDir();
    // The file opens with an empty line, yet four pushes are expected, so blank lines are skipped
    // and do not become entries.
    Write(dir + "/push.jsonl",
          "\n"
          R"({"after": 3, "notification": {"title": "Hi", "body": "There"}, "data": {"z": "1", "a": "2"}})"
          "\n"
          R"({"from": "/topics/all", "link": "https://example.org"})"
          "\n"
          R"({"after": 4, "token": "t-only"})"
          "\n"
          R"({"token": "t-and-message", "from": "/topics/all"})"
          "\n");
    std::vector<sb::sdk::ScheduledPush> push;
    std::string error;
    ASSERT_TRUE(sb::sdk::LoadPushFile(dir + "/push.jsonl", push, error)) << error;
    // The checks below index up to push[3], so a wrong size has to stop the test here.
    ASSERT_EQ(push.size(), 4u);
    EXPECT_EQ(push[0].after, 3);
    ASSERT_TRUE(push[0].message.notification.has_value());
    EXPECT_EQ(push[0].message.notification->body, "There");
    ASSERT_EQ(push[0].message.data.size(), 2u);
    EXPECT_EQ(push[0].message.data[0].first, "z") << "the file's order, not sorted";
    EXPECT_FALSE(push[1].message.notification.has_value());
    // This line has no "after" key, so 1 is the default delay.
    EXPECT_EQ(push[1].after, 1);
    // It has neither notification nor data; "from" and "link" are enough to make a message.
    EXPECT_TRUE(push[1].hasMessage);
    EXPECT_TRUE(push[1].token.empty());
    // A token alone is no message; beside a message's keys it is both.
    EXPECT_EQ(push[2].token, "t-only");
    EXPECT_FALSE(push[2].hasMessage);
    EXPECT_EQ(push[2].after, 4);
    EXPECT_EQ(push[3].token, "t-and-message");
    EXPECT_TRUE(push[3].hasMessage);

    for (const char* bad : {"[1, 2]", R"({"data": {"k": 3}})", R"({"after": -1})", R"({"notification": "x"})",
                            R"({"token": ""})", R"({"token": 7})"}) {
        Write(dir + "/bad.jsonl", std::string(R"({"from": "ok"})") + "\n" + bad + "\n");
        EXPECT_FALSE(sb::sdk::LoadPushFile(dir + "/bad.jsonl", push, error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

}  // namespace
