// Runs recorded in the window (real GL under SDL's offscreen driver) at a simulated display's 30,
// 60 and 144 frames a second replay headless to the same runs, and a watched replay shows the
// live run's picture at the same frame.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/temp_dir.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the binary with `args` (windowed unless they say --headless); its stdout in `out`.
int RunBinary(const std::string& args, const std::string& dir, std::string* out = nullptr) {
    const std::string cmd =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
        std::string(SB_BINARY) + " " + args + " >" + dir + "/out.txt 2>" + dir + "/err.txt";
    const int status = std::system(cmd.c_str());
    if (out) *out = Slurp(dir + "/out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ReplayWindow : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
#if !SB_HAVE_DESKTOP
        GTEST_SKIP() << "built without the desktop backend";
#endif
    }
};

TEST_P(ReplayWindow, ARunRecordedAtThisRefreshReplaysHeadlessToTheSameRun) {
    const int hz = GetParam();
    const std::string dir = sb::test::TempDir("sb-replay-window-");
    // The 30 Hz session plays its first run to the end screen; the others a part of it.
    const std::string length = hz == 30 ? "--runs 1" : hz == 60 ? "--frames 600" : "--frames 1200";
    ASSERT_EQ(RunBinary("--autoplay --seed 3 " + length + " --window 270x480 --refresh-hz " + std::to_string(hz) +
                            " --record " + dir + "/w.sbrun --data-dir " + dir + "/live",
                        dir),
              0)
        << Slurp(dir + "/err.txt");
    std::string verdict;
    EXPECT_EQ(RunBinary("--replay " + dir + "/w.sbrun --headless", dir, &verdict), 0) << verdict;
    EXPECT_NE(verdict.find("\"match\":true"), std::string::npos) << verdict;
    if (hz == 30) {
        EXPECT_NE(verdict.find("\"run\":1"), std::string::npos) << verdict;
    }
}

INSTANTIATE_TEST_SUITE_P(Refresh, ReplayWindow, ::testing::Values(30, 60, 144));

TEST(ReplayWatched, TheWatchedReplayShowsTheLiveRunsPictureAtTheSameFrame) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#endif
    const std::string dir = sb::test::TempDir("sb-replay-watch-");
    constexpr long kFrame = 420;  // the character running past the first corners
    ASSERT_EQ(RunBinary("--autoplay --seed 3 --frames 430 --window 270x480 --refresh-hz 60 --record " + dir +
                            "/w.sbrun --screenshot " + dir + "/live.png --screenshot-frame " + std::to_string(kFrame) +
                            " --data-dir " + dir + "/live",
                        dir),
              0)
        << Slurp(dir + "/err.txt");
    // Four times as fast: several recorded frames to one shown, the asked-for one among the shown.
    ASSERT_EQ(RunBinary("--replay " + dir + "/w.sbrun --replay-speed 4 --screenshot " + dir +
                            "/replay.png --screenshot-frame " + std::to_string(kFrame),
                        dir),
              0)
        << Slurp(dir + "/err.txt");
    int w = 0, h = 0, n = 0, w2 = 0, h2 = 0;
    unsigned char* a = stbi_load((dir + "/live.png").c_str(), &w, &h, &n, 3);
    unsigned char* b = stbi_load((dir + "/replay.png").c_str(), &w2, &h2, &n, 3);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    // The picture tests' tolerance: at most 0.5 % of the pixels off by more than 12 levels, a
    // mean difference of at most one level.
    long moved = 0;
    double sum = 0;
    long colourful = 0;
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int e = std::abs(a[i * 3 + c] - b[i * 3 + c]);
            worst = std::max(worst, e);
            sum += e;
        }
        moved += worst > 12;
        colourful += a[i * 3] != a[0] || a[i * 3 + 1] != a[1] || a[i * 3 + 2] != a[2];
    }
    stbi_image_free(a);
    stbi_image_free(b);
    EXPECT_GT(colourful, static_cast<long>(pixels / 10)) << "the live picture shows the game, not one colour";
    EXPECT_LE(static_cast<double>(moved) / static_cast<double>(pixels), 0.005);
    EXPECT_LE(sum / static_cast<double>(pixels * 3), 1.0);
}

}  // namespace
