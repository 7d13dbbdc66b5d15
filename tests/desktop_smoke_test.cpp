// The real binary with real GL (SDL's offscreen driver, no X server needed): it draws the backend
// demo, saves a screenshot of a chosen frame, and the picture shows the scene, the UI and the
// labels rather than a blank or black window.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "demos/backend_demo.h"

namespace {

std::string TempDir() { return sb::test::TempDir("sb-smoke-"); }

int RunBinary(const std::string& args, const std::string& dir) {
    // In the sanitizer build the leak check stays off for the child: the GL driver keeps a few
    // allocations past exit from modules it has unloaded by then, which no suppression can name.
    // Address and undefined-behaviour errors still fail the run.
    const std::string cmd =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
        std::string(SB_BINARY) + " " + args + " --data-dir " + dir + " >" + dir + "/out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Picture {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    explicit Picture(const std::string& path) {
        int n = 0;
        px = stbi_load(path.c_str(), &w, &h, &n, 3);
    }
    ~Picture() { stbi_image_free(px); }
    const unsigned char* at(int x, int y) const { return px + (static_cast<std::size_t>(y) * w + x) * 3; }
};

class DesktopSmoke : public ::testing::Test {
protected:
    void SetUp() override {
#if !SB_HAVE_DESKTOP
        GTEST_SKIP() << "built without the desktop backend";
#endif
    }
};

TEST_F(DesktopSmoke, ScreenshotShowsTheDemoScene) {
    const std::string dir = TempDir();
    const std::string shot = dir + "/shot.png";
    ASSERT_EQ(RunBinary("--demo backend --frames 120 --screenshot " + shot + " --screenshot-frame 100", dir), 0)
        << Slurp(dir + "/out.txt");
    const Picture pic(shot);
    ASSERT_NE(pic.px, nullptr) << "no readable PNG at " << shot << "\n" << Slurp(dir + "/out.txt");
    EXPECT_EQ(pic.w, 540);
    EXPECT_EQ(pic.h, 960);

    // The camera looks straight at the orange marker cube: the middle of the picture is orange.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const unsigned char* p = pic.at(pic.w / 2 + dx, pic.h / 2 + dy);
            EXPECT_TRUE(p[0] > 150 && p[1] < p[0] * 0.6 && p[2] < p[0] * 0.3)
                << "not the marker at +" << dx << ",+" << dy << ": " << int(p[0]) << "," << int(p[1]) << ","
                << int(p[2]);
        }

    // Lit, fogged, anti-aliased geometry gives many colours; a blank or cleared window a few.
    std::set<unsigned> colours;
    for (int i = 0; i < pic.w * pic.h; ++i) {
        const unsigned char* p = pic.px + static_cast<std::size_t>(i) * 3;
        colours.insert((unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]);
    }
    EXPECT_GT(colours.size(), 500u);

    // The UI panel is drawn over the world in its exact colour, with white text and a yellow icon in it.
    const float* r = sb::demos::kDemoPanel;
    const unsigned char* panel = pic.at(static_cast<int>(r[0] + r[2] / 2), static_cast<int>(r[1] + 8));
    const sb::Color want = sb::Color::Hex(sb::demos::kDemoPanelColor);
    EXPECT_NEAR(panel[0], want.r * 255, 1.5);
    EXPECT_NEAR(panel[1], want.g * 255, 1.5);
    EXPECT_NEAR(panel[2], want.b * 255, 1.5);
    int white = 0, yellow = 0;
    for (int y = static_cast<int>(r[1]); y < static_cast<int>(r[1] + r[3]); ++y)
        for (int x = static_cast<int>(r[0]); x < static_cast<int>(r[0] + r[2]); ++x) {
            const unsigned char* p = pic.at(x, y);
            white += p[0] > 230 && p[1] > 230 && p[2] > 230;
            yellow += p[0] > 220 && p[1] > 180 && p[2] < 120;
        }
    EXPECT_GT(white, 800) << "the panel's text";
    EXPECT_GT(yellow, 300) << "the panel's icon";

    // The label line at the top: dark text on the light sky.
    int dark = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < pic.w; ++x) dark += pic.at(x, y)[0] < 90;
    EXPECT_GT(dark, 300) << "the label line";
}

TEST_F(DesktopSmoke, WindowSizeAndFrameOfTheScreenshotFollowTheCommandLine) {
    const std::string dir = TempDir();
    const std::string shot = dir + "/small.png";
    ASSERT_EQ(
        RunBinary("--demo backend --window 360x640 --frames 5 --screenshot " + shot + " --screenshot-frame 3", dir), 0)
        << Slurp(dir + "/out.txt");
    const Picture pic(shot);
    ASSERT_NE(pic.px, nullptr) << Slurp(dir + "/out.txt");
    EXPECT_EQ(pic.w, 360);
    EXPECT_EQ(pic.h, 640);
    const std::string log = Slurp(dir + "/switchback.log");
    EXPECT_NE(log.find("Screenshot of frame 3 saved"), std::string::npos) << log;
    // A frame past the end is never reached, and a file that cannot be written is not written:
    // no picture, and the exit code says so.
    const std::string never = dir + "/never.png";
    EXPECT_EQ(RunBinary("--demo backend --frames 3 --screenshot " + never + " --screenshot-frame 10", dir), 1);
    EXPECT_FALSE(std::ifstream(never).good());
    EXPECT_EQ(
        RunBinary("--demo backend --frames 3 --screenshot " + dir + "/no/such/folder/x.png --screenshot-frame 2", dir),
        1);
    EXPECT_NE(Slurp(dir + "/out.txt").find("Cannot save the screenshot"), std::string::npos) << Slurp(dir + "/out.txt");
}

}  // namespace
