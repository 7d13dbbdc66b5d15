// The screens demo as a person uses it: buttons found on screen and clicked, the back key.
#include <gtest/gtest.h>

#include "characters/PlayerManager.h"
#include "characters/ScoreOverlay.h"
#include "content/content.h"
#include "demos/demos.h"
#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/GStateManager.h"

namespace {

// Drives the demo scene through fed input alone, so a click has to pass through the UI's own hit
// testing to count. The fixture registers the content and demos, loads the scene, runs two frames
// and only then looks up the manager. Each step feeds input and advances the world by a fixed 1/60
// s; the tests then let the manager settle with Idle before they read its state.
struct DemoTest : ::testing::Test {
    sb::World world;
    GStateManager* mgr = nullptr;
    static constexpr double kDt = 1.0 / 60;

    DemoTest() {
        sb::content::Register(world);
        sb::demos::Register(world);
        // EXPECT rather than ASSERT, because a constructor cannot return early as ASSERT does; a
        // failed load therefore still runs the lines below.
        EXPECT_TRUE(world.LoadScene("screens"));
        Frames(2);
        mgr = world.FindObjectOfType<GStateManager>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(kDt);
        }
    }
    void Idle() {
        // The cap of 300 frames, 5 s at 1/60, turns a manager that stays busy into a failed check
        // instead of a hang.
        for (int i = 0; i < 300 && mgr->isBusy(); ++i) Frames(1);
        Frames(1);
    }
    // Clicks the centre of the named button of the current screen (or popup).
    void Click(const char* screen, const char* button) {
        sb::GameObject* s = world.FindObject(screen);
        // A failed ASSERT leaves only Click; the calling test carries on.
        ASSERT_NE(s, nullptr);
        sb::Transform* t = s->transform().Find(std::string("Content/Card/") + button);
        if (!t) t = s->transform().Find(std::string("Content/Box/") + button);
        ASSERT_NE(t, nullptr) << button;
        const sb::Vector2 at = t->gameObject().GetComponent<sb::RectTransform>()->screenRect().center();
        // One phase per frame at an unchanged position, so the press and release make a click and
        // not a drag.
        for (sb::PointerPhase p : {sb::PointerPhase::Move, sb::PointerPhase::Down, sb::PointerPhase::Up}) {
            sb::InputFeed(world.input()).BeginFrame();
            sb::InputFeed(world.input()).FeedPointer({p, at, 0, 0});
            world.Frame(kDt);
        }
    }
    void Back() {
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedKey(sb::Key::Escape, true);
        sb::InputFeed(world.input()).FeedKey(sb::Key::Escape, false);
        world.Frame(kDt);
    }
};

TEST_F(DemoTest, MovesBetweenTheScreensInAllThreeWaysAndThePopupClosesOnTheBackKey) {
    ASSERT_NE(mgr, nullptr);
    Idle();
    EXPECT_EQ(mgr->current(), "Alpha");
    Click("Alpha", "Concurrent");
    Idle();
    EXPECT_EQ(mgr->current(), "Beta");
    Click("Beta", "Transition");
    Idle();
    EXPECT_EQ(mgr->current(), "Alpha");
    Click("Alpha", "Load");
    // No Idle here: Load swaps within the call, unlike the two animated moves above.
    EXPECT_EQ(mgr->current(), "Beta");
    Click("Beta", "OpenPopup");
    Idle();
    EXPECT_NE(mgr->currentPopup(), nullptr);
    // The shield lies over the screen: its buttons cannot be reached while the popup is open.
    Click("Beta", "Load");
    EXPECT_EQ(mgr->current(), "Beta");
    Back();
    Idle();
    EXPECT_EQ(mgr->currentPopup(), nullptr);
    EXPECT_EQ(mgr->current(), "Beta");
    Back();  // the second screen goes back with a transition
    Idle();
    EXPECT_EQ(mgr->current(), "Alpha");
    Click("Alpha", "OpenPopup");
    Idle();
    Click("Popup", "Close");
    Idle();
    EXPECT_EQ(mgr->currentPopup(), nullptr);
}

TEST_F(DemoTest, TheScoreButtonShowsTheScoreOverlayAndEveryPointPops) {
    Idle();
    auto* overlay = mgr->GetOverlay<ScoreOverlay>("Score");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->canvas()->enabled());
    Click("Alpha", "Score");
    EXPECT_TRUE(overlay->canvas()->enabled());
    EXPECT_EQ(PlayerManager::instance()->score(), 1);
    EXPECT_GT(overlay->m_textScoreRect->transform().localScale().x, 1.0f);
    // 40 frames are about 0.67 s, which separates the first pop from the second click.
    Frames(40);
    Click("Alpha", "Score");
    Frames(40);
    EXPECT_EQ(overlay->m_TextScore->text(), "2");
}

}  // namespace
