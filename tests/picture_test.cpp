// Fixed scenes of the game drawn on real GL (SDL's offscreen driver, software GL) and compared with
// the reference pictures in tests/pictures: the menu view, a run where the track steps down into
// the fog, and a run in a theme with balloons. The frames are stepped with a fixed frame time from
// a fixed seed, so the same scene comes out every time; a change in how the world is drawn (the
// fog's soft edge, shadows, colours, the UI) shows up as pixels that moved.
//
// SB_UPDATE_PICTURES=1 writes the pictures of this build as the new references instead.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "tests/gl_window.h"
#if SB_HAVE_DESKTOP
#include "engine/sdl/desktop.h"
#endif

namespace {

constexpr int kWidth = 270, kHeight = 480;

struct Shot {
    long frame;
    const char* name;  // tests/pictures/<name>.png
};

// How far two pictures are apart: pixels whose largest channel difference exceeds kPixelSlack,
// and the mean absolute channel difference over the whole picture.
constexpr int kPixelSlack = 12;
struct Difference {
    double movedShare = 0;
    double meanAbs = 0;
};

Difference Compare(const sb::Texture2D& shot, const unsigned char* ref) {
    Difference d;
    const std::vector<uint8_t>& px = shot.pixels();
    long moved = 0;
    double sum = 0;
    const std::size_t n = static_cast<std::size_t>(kWidth) * kHeight;
    for (std::size_t i = 0; i < n; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int e = std::abs(static_cast<int>(px[i * 3 + c]) - static_cast<int>(ref[i * 3 + c]));
            worst = std::max(worst, e);
            sum += e;
        }
        if (worst > kPixelSlack) ++moved;
    }
    d.movedShare = static_cast<double>(moved) / static_cast<double>(n);
    d.meanAbs = sum / static_cast<double>(n * 3);
    return d;
}

void CheckPicture(const sb::Texture2D& shot, const std::string& name, const std::string& dir) {
    const std::string refPath = std::string(SB_SOURCE_DIR) + "/tests/pictures/" + name + ".png";
    if (getenv("SB_UPDATE_PICTURES")) {
        EXPECT_TRUE(shot.SavePNG(refPath)) << refPath;
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* ref = stbi_load(refPath.c_str(), &w, &h, &n, 3);
    ASSERT_NE(ref, nullptr) << "no reference picture " << refPath;
    const bool sameSize = w == kWidth && h == kHeight;
    const Difference d = sameSize ? Compare(shot, ref) : Difference{1, 255};
    stbi_image_free(ref);
    // Software GL rounds the same way on every run here; the slack covers another driver's
    // rounding and filtering (a level or two on most pixels, more on a few edge pixels), not a
    // soft edge that moved, a lost shadow or a changed colour, which move thousands of pixels.
    const bool close = d.movedShare <= 0.005 && d.meanAbs <= 1.0;
    const std::string actual = dir + "/" + name + ".png";
    if (!close) shot.SavePNG(actual);
    EXPECT_TRUE(close) << name << ": " << d.movedShare * 100 << " % of the pixels differ by more than " << kPixelSlack
                       << ", mean difference " << d.meanAbs << "; this build's picture: " << actual;
}

// Runs the game in a window from a fixed seed with the headless backend's fixed frame time and
// compares the screen of each listed frame (in increasing order) with its reference.
void RunAndCompare(bool autoplay, const std::vector<Shot>& shots) {
#if !SB_HAVE_DESKTOP
    (void)autoplay;
    (void)shots;
    GTEST_SKIP() << "built without the desktop backend";
#else
    const std::string dir = sbtest::UseOffscreenGl("sb-pictures-");
    sb::Options o;
    o.dataDir = dir;
    o.seed = 7;
    o.seeded = true;
    o.demo = "Game";  // straight into the game scene, without the loading scene
    o.autoplay = autoplay;
    o.windowWidth = kWidth;
    o.windowHeight = kHeight;
    sb::Session session(o);
    std::string error;
    ASSERT_TRUE(session.Init(error)) << error;
    sb::DesktopHost host;
    const sb::DesktopConfig config = sbtest::TestWindow(kWidth, kHeight);
    ASSERT_TRUE(host.Open(session.world(), config, error)) << error;
    sb::World& world = session.world();
    for (const Shot& s : shots) {
        sbtest::ScreenGrabber* grab = nullptr;
        // The window's real frame time is ignored: every frame is the headless backend's fixed one.
        const auto step = [&](double) {
            if (static_cast<long>(world.time().frameCount) + 1 == s.frame) {
                grab = &world.CreateObject("Grabber").AddComponent<sbtest::ScreenGrabber>();
                grab->rect = {0, 0, kWidth, kHeight};
            }
            return session.Step(sb::Session::kHeadlessFrame);
        };
        while (static_cast<long>(world.time().frameCount) < s.frame) ASSERT_TRUE(host.RunFrame(step));
        ASSERT_TRUE(grab && grab->done) << s.name;
        CheckPicture(grab->shot, s.name, dir);
        world.Destroy(&grab->gameObject());
    }
    host.Close();
    session.Finish();
#endif
}

// The first screen: the menu over the start of the track.
TEST(Pictures, MenuView) { RunAndCompare(false, {{90, "menu"}}); }

// One autopiloted run: a theme change where the new stretch of track starts a step lower and the
// old one sinks into the fog; later, balloons rising out of the fog in a theme without a big
// decoration.
TEST(Pictures, RunStepsIntoTheFogAndBalloonsRise) { RunAndCompare(true, {{1050, "fog_step"}, {4280, "balloons"}}); }

}  // namespace
