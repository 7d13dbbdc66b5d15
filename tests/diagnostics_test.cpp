// The developer displays: off from creation, their label layout, and the frame-time average.
#include <gtest/gtest.h>

#include <string>

#include "app/session.h"
#include "platform/engine.h"
#include "services/GFPSCounter.h"
#include "services/GVersionLogger.h"
#include "tests/temp_dir.h"

namespace {

// Checks the two developer displays first on a bare world, then in a whole headless session.
// DiagWorld puts both components on one object of a world with a chosen screen size and version,
// so a test can switch them on and step frames of exact length. Results are read back from the
// labels the world's gui holds after a frame. The last test runs the session with and without its
// diagnostics option and notes the scenes where the version label appears.
struct DiagWorld {
    sb::World world;
    GFPSCounter* fps = nullptr;
    GVersionLogger* version = nullptr;
    explicit DiagWorld(int w = 1080, int h = 1920) : world(Info(w, h)) {
        sb::GameObject& go = world.CreateObject("Diagnostics");
        fps = &go.AddComponent<GFPSCounter>();
        version = &go.AddComponent<GVersionLogger>();
    }
    static sb::ApplicationInfo Info(int w, int h) {
        sb::ApplicationInfo i;
        i.screenWidth = w;
        i.screenHeight = h;
        i.version = "1.2.3";
        return i;
    }
};

TEST(Diagnostics, OffFromCreationAndLaidOutAcrossTheTopWhenSwitchedOn) {
    DiagWorld d;
    EXPECT_FALSE(d.fps->enabled());
    EXPECT_FALSE(d.version->enabled());
    d.world.Frame(1.0 / 60);
    EXPECT_EQ(d.world.gui().labelCount(), 0u);
    EXPECT_EQ(d.fps->deltaTime, 0) << "not updated while off";

    d.fps->SetEnabled(true);
    d.version->SetEnabled(true);
    d.world.Frame(1.0 / 60);
    d.world.Frame(1.0 / 60);
    ASSERT_EQ(d.world.gui().labelCount(), 2u);
    // Labels come in the order the components were added: the counter is label 0, the version
    // label 1.
    const sb::Gui::Label& a = d.world.gui().label(0);
    const sb::Gui::Label& b = d.world.gui().label(1);
    for (const sb::Gui::Label* l : {&a, &b}) {
        EXPECT_EQ(l->rect.height, 38);
        EXPECT_EQ(l->rect.width, 1080);
        EXPECT_EQ(l->style.fontSize, 38);
        EXPECT_EQ(l->style.color, sb::Color(0, 0, 0.5f, 1));
    }
    EXPECT_EQ(a.style.alignment, sb::TextAnchor::UpperLeft);
    EXPECT_EQ(b.style.alignment, sb::TextAnchor::UpperRight);
    EXPECT_EQ(b.text, "1.2.3");
}

TEST(Diagnostics, TheCounterMovesATenthOfTheWayAndSettlesOnTheFrameRate) {
    DiagWorld d;
    d.fps->SetEnabled(true);
    d.world.Frame(0.1);
    EXPECT_NEAR(d.fps->deltaTime, 0.01f, 1e-6f) << "a tenth of the way from 0";
    d.world.Frame(0.1);
    // Each frame adds a tenth of the remaining gap: 0.01 + (0.1 - 0.01) / 10 = 0.019.
    EXPECT_NEAR(d.fps->deltaTime, 0.019f, 1e-6f);
    d.fps->SetEnabled(false);
    // A long frame makes a missed switch-off obvious: counted, it would lift the average to about
    // 0.117.
    d.world.Frame(1.0);
    EXPECT_NEAR(d.fps->deltaTime, 0.019f, 1e-6f) << "keeps its value while off";
    d.fps->SetEnabled(true);
    // A frame shorter than the average pulls it down: 0.019 + (0.009 - 0.019) / 10 = 0.018.
    d.world.Frame(0.009);
    EXPECT_NEAR(d.fps->deltaTime, 0.018f, 1e-6f) << "moves on from the value it kept";
    // After 200 frames the old value's share is 0.9^200, far below what the label's rounding can
    // show.
    for (int i = 0; i < 200; ++i) d.world.Frame(1.0 / 60);
    ASSERT_GT(d.world.gui().labelCount(), 0u);
    EXPECT_EQ(d.world.gui().label(0).text, "16.7 ms (60 fps)");
}

TEST(Diagnostics, TheDebugSwitchTurnsThemOnInTheLoadingAndTheGameScene) {
    sb::Log::SetQuiet(true);
    const std::string dir = sb::test::TempDir("sb-diag-");
    for (const bool on : {false, true}) {
        sb::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.diagnostics = on;
        sb::Session session(o);
        std::string error;
        ASSERT_TRUE(session.Init(error)) << error;
        std::string scenes;
        for (int i = 0; i < 150; ++i) {
            ASSERT_TRUE(session.Step(sb::Session::kHeadlessFrame));
            const std::string name = session.world().activeScene().name();
            const sb::Gui& gui = session.world().gui();
            bool version = false;
            for (std::size_t l = 0; l < gui.labelCount(); ++l)
                version = version || gui.label(l).text == session.world().app().version();
            // A scene is noted once, when the label is first seen in it, so the string also checks
            // the order of the scenes.
            if (version && scenes.find(name) == std::string::npos) scenes += name + " ";
        }
        EXPECT_EQ(scenes, on ? "Loading Game " : "") << (on ? "--diagnostics" : "without it");
        session.Finish();
    }
}

}  // namespace
