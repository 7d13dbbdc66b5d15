// The binary's command line, run as a user would: headless frames, the data folder and its log, and
// the one line a windowed start without a display gets.
#include <gtest/gtest.h>

#include "tests/temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string TempDir() { return sb::test::TempDir("sb-cli-"); }

int RunBinary(const std::string& args, const std::string& prefix = "") {
    const std::string cmd = prefix + SB_BINARY + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cli, HeadlessFramesLeaveALogInTheDataFolder) {
    const std::string dir = TempDir() + "/nested/data";
    ASSERT_EQ(RunBinary("--headless --frames 600 --seed 3 --data-dir " + dir), 0);
    std::ifstream log(dir + "/switchback.log");
    ASSERT_TRUE(log.good());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("seed 3"), std::string::npos) << text.str();
}

// A log that has filled up moves aside once (replacing the one before) and a new one starts, so
// the data folder does not grow session after session.
TEST(Cli, AFullLogMovesAsideAndANewOneStarts) {
    const std::string dir = TempDir();
    const std::string log = dir + "/switchback.log";
    { std::ofstream(log + ".1") << "the oldest session\n"; }
    { std::ofstream(log) << std::string(1 << 20, 'x') << "\nthe last lines before it filled\n"; }
    ASSERT_EQ(RunBinary("--headless --frames 1 --seed 5 --data-dir " + dir), 0);
    std::stringstream now, before;
    now << std::ifstream(log).rdbuf();
    before << std::ifstream(log + ".1").rdbuf();
    EXPECT_NE(now.str().find("seed 5"), std::string::npos);
    EXPECT_LT(now.str().size(), 100000u);
    EXPECT_NE(before.str().find("the last lines before it filled"), std::string::npos);
    // A log under the limit is appended to.
    ASSERT_EQ(RunBinary("--headless --frames 1 --seed 6 --data-dir " + dir), 0);
    std::stringstream again;
    again << std::ifstream(log).rdbuf();
    EXPECT_NE(again.str().find("seed 5"), std::string::npos);
    EXPECT_NE(again.str().find("seed 6"), std::string::npos);
}

TEST(Cli, BadOptionsAreRefusedWithUsage) {
    struct Case {
        const char* args;
        int code;
    };
    for (const Case c :
         {Case{"--help", 0}, Case{"--bogus", 2}, Case{"--frames", 2}, Case{"--frames -3", 2}, Case{"--window 12", 2},
          Case{"--runs 4294967297 --headless --autoplay", 2}, Case{"--window 640x480junk --headless --frames 1", 2},
          Case{"--headless --frames 1 --screenshot /tmp/never-written.png", 2},
          Case{"--headless --demo NoSuchScene --frames 1", 1}}) {
        EXPECT_EQ(RunBinary(std::string(c.args) + " --data-dir " + TempDir()), c.code) << c.args;
    }
}

// A window nobody could see is refused before anything starts: no DISPLAY (or one that answers
// nobody, where SDL would settle on its offscreen driver) without an SDL_VIDEODRIVER asked for is
// one line and exit code 1; headless needs no display.
TEST(Cli, WithoutADisplayAWindowedStartIsOneLineAndExitCodeOne) {
    struct Case {
        const char* env;
        const char* args;
        int code;
    };
    // LeakSanitizer would count what SDL's video system keeps after it is shut down.
    const std::string clean = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 ";
    for (const Case c : {Case{"", "--frames 1", 1}, Case{"DISPLAY=:87 ", "--frames 1", 1},
                         Case{"", "--autoplay --demo Game --frames 1", 1}, Case{"", "--headless --frames 1", 0}}) {
        SCOPED_TRACE(std::string(c.env) + c.args);
        const std::string dir = TempDir();
        const std::string cmd =
            clean + c.env + SB_BINARY + " " + c.args + " --data-dir " + dir + " >/dev/null 2>" + dir + "/err.txt";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        std::stringstream err;
        err << std::ifstream(dir + "/err.txt").rdbuf();
        const bool refused = err.str().find("no display: set DISPLAY, or use --headless\n") != std::string::npos;
        EXPECT_EQ(refused, c.code == 1) << err.str();
        if (std::string(c.env).empty() && c.code == 1) {
            EXPECT_EQ(err.str(), "no display: set DISPLAY, or use --headless\n");
            struct stat st {};
            EXPECT_NE(::stat((dir + "/switchback.log").c_str(), &st), 0) << "nothing started";
        }
    }
}

// FIFOs in place of the store and of the log: the start and --print-prefs go on without waiting
// for a writer or a reader (`timeout` turns a hang into a failure).
TEST(Cli, FifosInTheDataFolderDoNotBlockTheStart) {
    const std::string dir = TempDir();
    ASSERT_EQ(::mkfifo((dir + "/prefs.json").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir + "/switchback.log").c_str(), 0644), 0);
    EXPECT_EQ(RunBinary("--print-prefs --data-dir " + dir, "timeout 30 "), 0);
    EXPECT_EQ(RunBinary("--headless --frames 5 --data-dir " + dir, "timeout 30 "), 0);
    struct stat st {};
    EXPECT_EQ(::stat((dir + "/prefs.json.corrupt-1").c_str(), &st), 0) << "the FIFO is set aside like a bad store";
    // The SDKs' settings file is the user's to mend: a FIFO there is refused like a bad file.
    ASSERT_EQ(::mkfifo((dir + "/settings.json").c_str(), 0644), 0);
    EXPECT_EQ(RunBinary("--headless --frames 5 --data-dir " + dir, "timeout 30 "), 2);
}

}  // namespace
