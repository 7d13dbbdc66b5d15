// The binary against what a hostile user can hand it: bad --set values, FIFOs, devices, folders,
// huge and binary files where the readers expect text, links planted at every name the game
// writes, a locked database, signals during a run and a small address space. Each case runs under
// `timeout` (a hang fails it), ends with its exit code and, on refusal, one line on stderr, and
// leaves nothing outside its data folder.
#include <gtest/gtest.h>

#include "tests/temp_dir.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A sandbox: the data folder, a working folder and a home of its own, and a folder of fixtures
// (what the case hands the game, and the files links lead to).
struct Sandbox {
    std::string root = sb::test::TempDir("sb-hostile-");
    std::string data = root + "/data", cwd = root + "/cwd", home = root + "/home", fixtures = root + "/fixtures";
    Sandbox() {
        for (const std::string& d : {data, cwd, home, fixtures}) fs::create_directories(d);
    }
    struct Outcome {
        int code = -1;
        std::string err;
        int lines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }
    };
    // Runs the binary on the data folder with `args`, at most `seconds` (then killed).
    Outcome Run(const std::string& args, int seconds = 60, const std::string& limits = "") const {
        const std::string cmd = "cd " + cwd + " && " + limits + "HOME=" + home + " XDG_DATA_HOME=" + home +
                                "/share timeout -s KILL " + std::to_string(seconds) + " " + SB_BINARY + " --data-dir " +
                                data + " " + args + " </dev/null >/dev/null 2>" + fixtures + "/stderr.txt";
        const int status = std::system(cmd.c_str());
        Outcome o;
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.err = Read(fixtures + "/stderr.txt");
        return o;
    }
    // Whatever the game made outside its data folder: nothing in the working folder or the home.
    std::vector<std::string> WrittenOutside() const {
        std::vector<std::string> out;
        for (const std::string& d : {cwd, home})
            for (const auto& e : fs::recursive_directory_iterator(d)) out.push_back(e.path().string());
        return out;
    }
};

constexpr const char* kRuns = "--headless --autoplay --runs 2 --seed 4";

// Every reader of outside input refuses what it cannot take in one line and exit code 2, at once,
// and takes the edges of what it can.
TEST(Hostile, EachReaderRefusesWhatItCannotTakeInOneLine) {
    struct Case {
        const char* what;
        std::function<std::string(const Sandbox&)> prepare;  // the arguments
        int code;
        const char* says;  // a part of the line on refusal
    };
    auto set = [](const char* value) { return [value](const Sandbox&) { return std::string("--set ") + value; }; };
    auto fifo = [](const Sandbox& s, const std::string& name) {
        std::string p = s.fixtures + "/" + name;
        ::mkfifo(p.c_str(), 0644);
        return p;
    };
    auto folder = [](const Sandbox& s, const std::string& name) {
        fs::create_directories(s.fixtures + "/" + name);
        return s.fixtures + "/" + name;
    };
    auto big = [](const Sandbox& s, const std::string& name, std::size_t bytes, char fill) {
        std::string p = s.fixtures + "/" + name;
        Write(p, std::string(bytes, fill));
        return p;
    };
    auto binary = [](const Sandbox& s, const std::string& name) {
        std::string bytes;
        for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) % 256);
        Write(s.fixtures + "/" + name, bytes);
        return s.fixtures + "/" + name;
    };
    auto settings = [](void (*make)(const std::string&)) {
        return [make](const Sandbox& s) {
            make(s.data + "/settings.json");
            return std::string();
        };
    };
    const Case cases[] = {
        // --set: names of screens, ranges of numbers, shapes of text.
        {"a screen that needs a run", set("GStateManager.firstState=End"), 2, "Menu or Store"},
        {"no such screen", set("GStateManager.firstState=NoSuchState"), 2, "Menu or Store"},
        {"no screen", set("GStateManager.firstState="), 2, "Menu or Store"},
        {"a margin past the screen", set("GSocialManager.topScreenShot=2147483647"), 2, "from 0 to 799"},
        {"a negative margin", set("GSocialManager.topScreenShot=-2147483648"), 2, "from 0 to 799"},
        {"a pace that never comes", set("GAdManager.showInterstitialEveryPlayerDie=-2147483648"), 2, "from 1 to"},
        {"a pace of none", set("GAdManager.showInterstitialEveryPlayerDie=0"), 2, "from 1 to"},
        {"a count-down of ages", set("Continue.waitTime=1e30"), 2, "from 0 to 600"},
        {"a count-down that is no number", set("Continue.waitTime=nan"), 2, "from 0 to 600"},
        {"a heading of many turns", set("GameManager.headingBiasMenu=100000"), 2, "from -180 to 180"},
        {"a page that is a script", set("'GApplication.facebookPage=javascript:alert(1)'"), 2, "http"},
        {"a page over two lines", set("'GApplication.facebookPage=https://a\nb'"), 2, "\\x0a"},
        {"a store id of letters", set("GPromoManager.iosAppID=12ab"), 2, "digits"},
        {"the store to start on", set("GStateManager.firstState=Store"), 0, ""},
        {"the edges of the ranges",
         set("GSocialManager.topScreenShot=799 --set GAdManager.showInterstitialEveryPlayerDie=1 --set "
             "Continue.waitTime=0"),
         0, ""},
        // --push: a regular file of bounded size and lines, read without waiting.
        {"a FIFO to push", [&](const Sandbox& s) { return "--push " + fifo(s, "push.jsonl"); }, 2,
         "not a regular file"},
        {"a device to push", [](const Sandbox&) { return std::string("--push /dev/zero"); }, 2, "not a regular file"},
        {"a folder to push", [&](const Sandbox& s) { return "--push " + folder(s, "push"); }, 2, "not a regular file"},
        {"a huge push file", [&](const Sandbox& s) { return "--push " + big(s, "push.jsonl", 3u << 20, '\n'); }, 2,
         "larger than"},
        {"an endless push line", [&](const Sandbox& s) { return "--push " + big(s, "push.jsonl", 100000, '{'); }, 2,
         "longer than"},
        {"a binary push file", [&](const Sandbox& s) { return "--push " + binary(s, "push.bin"); }, 2, "line 1"},
        // settings.json in the data folder: the same rules.
        {"a FIFO of settings", settings([](const std::string& p) { ::mkfifo(p.c_str(), 0644); }), 2,
         "not a regular file"},
        {"settings that are a device",
         settings([](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }), 2,
         "not a regular file"},
        {"settings that are a folder", settings([](const std::string& p) { fs::create_directories(p); }), 2,
         "not a regular file"},
        {"huge settings",
         settings([](const std::string& p) { Write(p, "{\"fetch\": \"ok\"" + std::string(200000, ' ') + "}"); }), 2,
         "larger than"},
        {"binary settings", settings([](const std::string& p) {
             std::string b(4000, '\0');
             for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 31);
             Write(p, b);
         }),
         2, "not a JSON object"},
        // --input-script.
        {"a FIFO script", [&](const Sandbox& s) { return "--input-script " + fifo(s, "play.txt"); }, 2,
         "not a regular file"},
        {"a device script", [](const Sandbox&) { return std::string("--input-script /dev/zero"); }, 2,
         "not a regular file"},
        {"a folder script", [&](const Sandbox& s) { return "--input-script " + folder(s, "play"); }, 2,
         "not a regular file"},
        {"a binary script", [&](const Sandbox& s) { return "--input-script " + binary(s, "play.bin"); }, 2,
         "input script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sandbox s;
        const std::string args = c.prepare(s);
        const Sandbox::Outcome o = s.Run(std::string(kRuns) + " " + args, 60);
        EXPECT_EQ(o.code, c.code) << o.err;
        if (c.code == 2) {
            EXPECT_EQ(o.lines(), 1) << o.err;
            EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        }
        EXPECT_EQ(s.WrittenOutside(), std::vector<std::string>{});
    }
}

// Links, hard links and FIFOs planted at every name the game writes in its data folder: the
// runs go on, the files they lead to stay byte for byte as they were, and the game's files are
// its own again afterwards.
TEST(Hostile, LinksAtTheGamesOwnNamesAreReplacedNeverWrittenThrough) {
    const Sandbox s;
    // A store and a board to start from, so that every file is rewritten in the run.
    ASSERT_EQ(s.Run(kRuns).code, 0);
    const char* symlinked[] = {"switchback.log.tmp",   "prefs.json.tmp",           "leaderboard.db-wal",
                               "leaderboard.db-shm",   "leaderboard.db-journal",   "leaderboard.db.waiting.tmp",
                               "share_screenshot.png", "share_screenshot.png.tmp", "best-run.sbrun.tmp"};
    const char* hardLinked[] = {"switchback.log", "prefs.json"};
    // Temporary names that a save creates and renames away: a hard link there must be replaced.
    const char* hardLinkedAside[] = {"last-run.sbrun.tmp"};
    std::vector<std::pair<std::string, std::string>> victims;  // path, bytes
    int n = 0;
    auto victim = [&] {
        std::string p = s.fixtures + "/victim" + std::to_string(n++);
        Write(p, "belongs to someone else " + std::to_string(n));
        victims.emplace_back(p, Read(p));
        return p;
    };
    for (const char* name : symlinked) {
        const std::string at = s.data + "/" + name;
        fs::remove(at);
        ASSERT_EQ(::symlink(victim().c_str(), at.c_str()), 0) << name;
    }
    for (const char* name : hardLinked) {
        const std::string at = s.data + "/" + name, v = victim();
        Write(v, Read(at));  // the same bytes, so the game reads what it wrote
        victims.back().second = Read(v);
        fs::remove(at);
        ASSERT_EQ(::link(v.c_str(), at.c_str()), 0) << name;
    }
    for (const char* name : hardLinkedAside) {
        const std::string at = s.data + "/" + name;
        fs::remove(at);
        ASSERT_EQ(::link(victim().c_str(), at.c_str()), 0) << name;
    }
    const Sandbox::Outcome o = s.Run(kRuns);
    EXPECT_EQ(o.code, 0) << o.err;
    for (const auto& [path, bytes] : victims) EXPECT_EQ(Read(path), bytes) << path;
    for (const char* name : hardLinked) {
        struct stat st {};
        ASSERT_EQ(::lstat((s.data + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << name << " is the game's own file again";
    }
    EXPECT_EQ(s.WrittenOutside(), std::vector<std::string>{});

    // The database's own name as a FIFO or a link out: set aside once, a new board, no hang.
    for (const bool asFifo : {true, false}) {
        const Sandbox t;
        const std::string db = t.data + "/leaderboard.db";
        const std::string out = t.fixtures + "/elsewhere.db";
        Write(out, "not the game's");
        ASSERT_EQ(asFifo ? ::mkfifo(db.c_str(), 0644) : ::symlink(out.c_str(), db.c_str()), 0);
        const Sandbox::Outcome r = t.Run(kRuns, 60);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("leaderboard.db.corrupt-1"), std::string::npos) << r.err;
        EXPECT_EQ(Read(out), "not the game's");
    }
}

std::vector<nlohmann::json> TraceLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

int64_t PlayersBest(const std::string& db) {
    sqlite3* h = nullptr;
    int64_t best = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT MAX(score) FROM scores WHERE player = 'You'", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW && sqlite3_column_type(q, 0) != SQLITE_NULL)
            best = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(h);
    return best;
}

// Another program holds a write lock on the board through three runs: the runs end as they would
// (one warning, no score lost), and the best reaches the board once the lock is gone.
TEST(Hostile, ALockedLeaderboardLosesNoScore) {
    const Sandbox s;
    ASSERT_EQ(s.Run("--headless --frames 200").code, 0);  // the board exists
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((s.data + "/leaderboard.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Sandbox::Outcome o = s.Run("--headless --autoplay --runs 3 --seed 9 --report " + s.fixtures + "/r.json");
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_EQ(o.code, 0) << o.err;
    int warnings = 0;
    for (std::size_t at = 0; (at = o.err.find("[warning]", at)) != std::string::npos; ++at) ++warnings;
    EXPECT_EQ(warnings, 1) << o.err;
    int64_t best = 0;
    const nlohmann::json played = nlohmann::json::parse(Read(s.fixtures + "/r.json"));
    for (const auto& run : played["runs"]) best = std::max<int64_t>(best, run["score"].get<int64_t>());
    ASSERT_GT(best, 0);
    EXPECT_LT(PlayersBest(s.data + "/leaderboard.db"), best) << "not stored while locked";
    ASSERT_EQ(s.Run("--headless --frames 200").code, 0);  // the next start
    EXPECT_EQ(PlayersBest(s.data + "/leaderboard.db"), best);
}

// SIGTERM, SIGINT and SIGHUP during a run: the frame finishes, the report and every trace line
// are written whole, and the exit code is 128 + the signal; headless and in a window.
TEST(Hostile, SignalsEndARunWithItsReportAndTraceWhole) {
    struct Case {
        int signal;
        bool window;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGHUP, true}}) {
#if !SB_HAVE_DESKTOP
        if (c.window) continue;
#endif
        SCOPED_TRACE(std::to_string(c.signal) + (c.window ? " windowed" : " headless"));
        const Sandbox s;
        const std::string report = s.fixtures + "/r.json", trace = s.fixtures + "/t.jsonl";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.window) {
                setenv("SDL_VIDEODRIVER", "offscreen", 1);
                setenv("SDL_AUDIODRIVER", "dummy", 1);
                // The GL driver's allocations outlive the modules it unloads (see tests/gl_window.h).
                const char* asan = std::getenv("ASAN_OPTIONS");
                setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
            }
            std::freopen("/dev/null", "w", stderr);
            ::execl(SB_BINARY, SB_BINARY, c.window ? "--autoplay" : "--headless", "--autoplay", "--runs", "1000000",
                    "--data-dir", s.data.c_str(), "--report", report.c_str(), "--trace", trace.c_str(), nullptr);
            _exit(127);
        }
        // Once the game is under way (its trace has grown), the signal.
        for (int i = 0; i < 300; ++i) {
            std::error_code ec;
            if (fs::exists(trace, ec) && fs::file_size(trace, ec) > (c.window ? 3000u : 20000u)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(child, c.signal);
        int status = 0;
        for (int i = 0; i < 1000 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the game did not end within 20 s of the signal";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_FALSE(nlohmann::json::parse(Read(report), nullptr, false).is_discarded()) << "the report is whole";
        const std::vector<nlohmann::json> lines = TraceLines(trace);
        ASSERT_FALSE(lines.empty());
        for (const nlohmann::json& j : lines) EXPECT_TRUE(j.is_object()) << "every trace line is whole";
        EXPECT_EQ(Read(trace).back(), '\n');
    }
}

// Too little address space to start: one line saying so, and an exit code of its own.
TEST(Hostile, OutOfMemoryAtTheStartIsOneLineAndItsOwnExitCode) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits tried";
#else
    int refused = 0;
    for (const int kib : {30000, 34000, 40000, 45000}) {
        SCOPED_TRACE(kib);
        const Sandbox s;
        const Sandbox::Outcome o = s.Run(kRuns, 60, "ulimit -v " + std::to_string(kib) + " && ");
        if (o.code == 127 || o.code == 0) continue;  // too little to load the program, or enough to play
        ++refused;
        EXPECT_EQ(o.code, 3) << o.err;
        const std::size_t at = o.err.rfind("switchback: out of memory while ");
        ASSERT_NE(at, std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n', at), o.err.size() - 1) << "the last line";
    }
    EXPECT_GT(refused, 0) << "no limit tried ran out of memory";
#endif
}

}  // namespace
