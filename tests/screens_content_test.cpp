// The screens' shared animations as content builds them: real time, ending with the events the
// screen base and overlays wait for, and driving the manager through a whole transition.
#include <gtest/gtest.h>

#include "content/screens_ui.h"
#include "platform/engine.h"
#include "screens/GPopup.h"

namespace {

namespace ui = sb::content::screens;

// Builds two screens, a popup and an overlay with the content builders, then plays the manager's
// moves on their own animations. The constructor sets the time scale to 0 and runs one frame, in
// which the manager enters screen A. Each test then requests moves and steps frames of 1/60 s, by
// a fixed count or until the manager is idle, before it reads animator states, alpha and active
// flags.
struct ContentTest : ::testing::Test {
    sb::World world;
    GStateManager* mgr = nullptr;
    GState* a = nullptr;
    GState* b = nullptr;
    GPopup* popup = nullptr;
    GOverlay* overlay = nullptr;
    static constexpr double kDt = 1.0 / 60;

    ContentTest() {
        world.BeginBuild();
        mgr = &ui::Manager(world, "A", 0.2f);
        a = &ui::Screen<GState>(world, *mgr, "A", {0.2f, 0.3f, 0.5f, 1}, ui::ScreenController());
        b = &ui::Screen<GState>(world, *mgr, "B", {0.5f, 0.3f, 0.2f, 1}, ui::ScreenController());
        popup = &ui::Screen<GPopup>(world, *mgr, "P", {0.1f, 0.1f, 0.1f, 1}, ui::PopupController());
        overlay = &ui::Overlay<GOverlay>(world, *mgr, "Hint", false);
        // The cast gives the braced list one element type; with a GPopup* among GState* it would
        // not compile.
        for (GState* s : {a, b, static_cast<GState*>(popup)}) s->bgm.musicType = eGStateBGMType::Nothing;
        world.EndBuild();
        world.time().timeScale = 0;  // everything here must run in real time
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    int UntilIdle() {
        int n = 0;
        // The cap of 600 frames, 10 s at 1/60, ends the loop when a move never finishes, so
        // callers check the resulting state as well as the count.
        while (mgr->isBusy() && n < 600) {
            Frames(1);
            ++n;
        }
        return n;
    }
    static std::string_view StateOf(const sb::Component* c) {
        return c->gameObject().GetComponent<sb::Animator>()->currentStateName();
    }
    static float Alpha(const sb::Component* c) { return c->gameObject().GetComponent<sb::CanvasGroup>()->alpha(); }
};

TEST_F(ContentTest, TheFirstScreenShowsAndReportsTheEndOfItsAnimation) {
    EXPECT_TRUE(a->isAnimating());
    EXPECT_EQ(StateOf(a), "Show");
    Frames(25);  // 0.3 s and a little
    EXPECT_FALSE(a->isAnimating());
    EXPECT_FLOAT_EQ(Alpha(a), 1.0f);
}

TEST_F(ContentTest, EveryMoveCompletesWithTheContentAnimationsWhileTheTimeScaleIsZero) {
    Frames(25);
    mgr->ConcurrentLoad("B");
    EXPECT_GT(UntilIdle(), 10);
    EXPECT_EQ(mgr->current(), "B");
    EXPECT_FALSE(a->gameObject().activeSelf());
    mgr->TransitionLoad("A");
    // Cover and uncover take about 24 frames together, so a count above 30 also needs time spent
    // on the hide.
    EXPECT_GT(UntilIdle(), 30);  // hide, 0.2 s cover, 0.2 s uncover with the show
    EXPECT_EQ(mgr->current(), "A");
    EXPECT_FLOAT_EQ(Alpha(a), 1.0f);
    mgr->Popup("P");
    EXPECT_GT(UntilIdle(), 5);
    EXPECT_TRUE(mgr->m_Shield->activeSelf());
    mgr->ClosePopup();
    EXPECT_GT(UntilIdle(), 5);
    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_FALSE(mgr->m_Shield->activeSelf());
}

TEST_F(ContentTest, OverlaysPlayIdleShowAndHideAndDisableTheCanvasWhenTheHideEnds) {
    EXPECT_FALSE(overlay->canvas()->enabled());  // hidden by default, at once
    mgr->ShowOverlay("Hint", true);
    EXPECT_EQ(StateOf(overlay), "Idle");
    EXPECT_TRUE(overlay->canvas()->enabled());
    mgr->HideOverlay("Hint", false);
    EXPECT_EQ(StateOf(overlay), "Hide");
    // The hide must end between 10 and 20 frames, 0.17 s to 0.33 s: the canvas stays enabled while
    // it plays.
    Frames(10);
    EXPECT_TRUE(overlay->canvas()->enabled());
    Frames(10);
    EXPECT_FALSE(overlay->canvas()->enabled());
    mgr->ShowOverlay("Hint", false);
    EXPECT_EQ(StateOf(overlay), "Show");
    Frames(30);
    EXPECT_TRUE(overlay->canvas()->enabled());
    EXPECT_FLOAT_EQ(Alpha(overlay), 1.0f);
}

}  // namespace
