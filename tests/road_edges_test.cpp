// The road's edges: a run lost while the screen manager is busy or a pause is asked for, the rate
// prompt meeting another popup, the menu's music after the store, and the pause over touch to
// start (the score after it, and its way to the menu).
#include "tests/road_fixture.h"

#include <algorithm>

#include "characters/PlayerManager.h"
#include "run/Player.h"
#include "screens/Continue.h"
#include "screens/Menu.h"
#include "services/GAudioManager.h"
#include "services/GBGMAudioSource.h"

namespace {

using roadtest::RoadWorld;

bool Holds(const std::vector<std::string>& trail, const std::string& entry) {
    return std::find(trail.begin(), trail.end(), entry) != trail.end();
}

// How the loss meets the manager.
enum class LossMeets {
    PauseKeyTheFrameAfter,     // the back key is released in the frame after the death
    PauseButtonTheFrameAfter,  // the pause button is clicked in the frame after the death
    PauseOpening,              // the run is lost while the pause popup is opening
    MoveToTheGame,             // the run is lost while the move from the menu still animates
};

struct LostRunWhileBusy : RoadWorld, ::testing::WithParamInterface<LossMeets> {
    // Runs without taps until the character dies at the first corner, holding the back key down
    // so that its release can come in the very next frame.
    void RunToTheDeath() {
        while (gm->state != eGameState::GAMEOVER) Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Escape, true); });
    }
};

TEST_P(LostRunWhileBusy, EndsOnTheOfferWhoseCountdownRunsAndIsSavedAndCounted) {
    Start();
    ASSERT_TRUE(Idle());
    Tap();
    switch (GetParam()) {
        case LossMeets::PauseKeyTheFrameAfter:
            ASSERT_TRUE(UntilScreen("Game"));
            RunToTheDeath();
            Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Escape, false); });
            break;
        case LossMeets::PauseButtonTheFrameAfter:
            ASSERT_TRUE(UntilScreen("Game"));
            while (gm->state != eGameState::GAMEOVER) Frame();
            ASSERT_TRUE(Click("ButtonPause"));
            break;
        case LossMeets::PauseOpening:
            ASSERT_TRUE(UntilScreen("Game"));
            Back();
            ASSERT_EQ(Popup(), "Pause");
            ASSERT_TRUE(screens->isBusy());
            gm->EndGame();
            break;
        case LossMeets::MoveToTheGame:
            ASSERT_EQ(Current(), "Game");
            ASSERT_TRUE(screens->isBusy());
            gm->EndGame();
            break;
    }
    const bool pausedFirst = GetParam() == LossMeets::PauseOpening;
    EXPECT_EQ(Holds(trail, "+Pause"), pausedFirst) << "a lost run is not paused";

    ASSERT_TRUE(UntilScreen("Continue", 300));
    EXPECT_EQ(Popup(), "");
    EXPECT_EQ(world->time().timeScale, 1) << "the popup the move closed does not leave the game frozen";
    const auto* offer = dynamic_cast<Continue*>(screens->FindStateByName("Continue"));
    Frame(30);
    EXPECT_LT(offer->counter(), offer->m_WaitTime - 0.4f) << "the offer counts down";
    ASSERT_TRUE(UntilScreen("End", 400));
    EXPECT_EQ(world->prefs().GetInt("DEAD_COUNT", 0), 1);
    EXPECT_EQ(world->prefs().GetInt("NEW_USER", 1), 0) << "the run was saved";
}

std::string OrderName(const ::testing::TestParamInfo<LossMeets>& info) {
    static const char* const kNames[] = {"PauseKeyTheFrameAfter", "PauseButtonTheFrameAfter", "PauseOpening",
                                         "MoveToTheGame"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Orders, LostRunWhileBusy,
                         ::testing::Values(LossMeets::PauseKeyTheFrameAfter, LossMeets::PauseButtonTheFrameAfter,
                                           LossMeets::PauseOpening, LossMeets::MoveToTheGame),
                         OrderName);

// Four entries from the game through the pause popup's menu button make the fifth counted entry;
// it returns in the first frame with the manager free after the last.
void EnterTheMenuFourTimes(RoadWorld& t) {
    for (int entry = 2; entry <= 5; ++entry) {
        t.Tap();
        ASSERT_TRUE(t.UntilScreen("Game"));
        t.Back();
        ASSERT_TRUE(t.Idle());
        ASSERT_TRUE(t.Click("ButtonPauseMenu"));
        ASSERT_TRUE(t.UntilScreen("Menu"));
    }
}

// A key tap goes to the play area of the screen on show, but not while a popup is open over it:
// under the settings the menu starts no run; once they close, the same key tap does.
TEST_F(RoadWorld, AKeyTapUnderAnOpenPopupReachesNoScreen) {
    auto keyTap = [this] {
        Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Space, true); });
        Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Space, false); });
    };
    Start();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Click("ButtonSetting"));
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Popup(), "Setting");
    keyTap();
    Frame(30);
    EXPECT_EQ(Popup(), "Setting");
    EXPECT_EQ(Current(), "Menu");
    Back();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Popup(), "");
    keyTap();
    EXPECT_EQ(Current(), "Game") << "with the popup closed the key tap starts the run";
}

TEST_F(RoadWorld, TheRatePromptWaitsForAPopupThatOpenedInItsFrameAndOpensWhenItCloses) {
    Start();
    ASSERT_TRUE(Idle());
    EnterTheMenuFourTimes(*this);
    // The first frame with the manager free: the prompt falls due, and the settings open first.
    ASSERT_TRUE(Click("ButtonSetting"));
    ASSERT_TRUE(Idle());
    Frame(10);
    EXPECT_EQ(Popup(), "Setting");
    Back();
    ASSERT_TRUE(Idle());
    Frame();
    EXPECT_EQ(Popup(), "Rate") << "the prompt opens once the settings have closed";
    ASSERT_TRUE(Idle());
    Back();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Popup(), "");
    EXPECT_FALSE(world->FindObject("Setting")->activeSelf()) << "no popup is left drawn";
    EXPECT_TRUE(Click("StoreButton")) << "the menu takes presses again";
}

// The music heard on the menu some time after it was entered.
bool MenuMusicPlays(RoadWorld& t) {
    t.Frame(90);  // longer than a fade
    const GAudioManager* audio = GAudioManager::instance();
    const sb::AudioSource* s = audio->m_BGM->busySource();
    return s && s->isPlaying() && s->volume() == 1.0f && s->clip() && s->clip()->name() == "menu music";
}

TEST_F(RoadWorld, TheMenuMusicPlaysAfterTheStoreAndAfterARunStartedThroughIt) {
    Start();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(MenuMusicPlays(*this));
    ASSERT_TRUE(Click("StoreButton"));
    ASSERT_TRUE(UntilScreen("Store"));
    Back();
    ASSERT_TRUE(UntilScreen("Menu"));
    EXPECT_TRUE(MenuMusicPlays(*this)) << "store, back to the menu";

    ASSERT_TRUE(Click("StoreButton"));
    ASSERT_TRUE(UntilScreen("Store"));
    ASSERT_TRUE(Click("Select"));
    ASSERT_TRUE(UntilScreen("Menu"));
    EXPECT_TRUE(MenuMusicPlays(*this)) << "store, its play button";
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    ASSERT_TRUE(UntilScreen("Continue"));
    ASSERT_TRUE(Click("ButtonNoThanks"));
    ASSERT_TRUE(UntilScreen("End"));
    ASSERT_TRUE(Click("ButtonEndMenu"));
    ASSERT_TRUE(UntilScreen("Menu"));
    EXPECT_TRUE(MenuMusicPlays(*this)) << "and a run after it";
}

struct PauseOverTouchToStart : RoadWorld {
    void ReachTouchToStart() {
        Start();
        ASSERT_TRUE(Idle());
        Tap();
        ASSERT_TRUE(UntilScreen("Continue"));
        ASSERT_TRUE(Click("ButtonMovie"));
        ads.video.Finish(true);
        ASSERT_TRUE(UntilScreen("TouchToStart"));
        Back();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Popup(), "Pause");
    }
    bool ScoreShown() const { return screens->FindOverlayByName("Score")->canvas()->enabled(); }
};

TEST_F(PauseOverTouchToStart, TheScoreShowsAgainWhenTheRunGoesOn) {
    ReachTouchToStart();
    EXPECT_FALSE(ScoreShown()) << "hidden under the pause";
    ASSERT_TRUE(Click("ButtonResume"));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(ScoreShown());
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    Frame(30);
    EXPECT_TRUE(ScoreShown()) << "through the rest of the run";
}

TEST_F(PauseOverTouchToStart, ItsMenuButtonPreparesANewRunFromTheStart) {
    ReachTouchToStart();
    const sb::Vector3 continuedAt = gm->player->transform().position();
    ASSERT_TRUE(Click("ButtonPauseMenu"));
    ASSERT_TRUE(UntilScreen("Menu"));
    EXPECT_EQ(gm->state, eGameState::NONE);
    const sb::Vector3 at = gm->player->transform().position();
    EXPECT_NE(at.z + at.x, continuedAt.z + continuedAt.x) << "not left at the continued spot";
    EXPECT_NEAR(at.x, 0, 0.01f);
    EXPECT_NEAR(at.z, 0, 0.01f);
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    EXPECT_EQ(gm->state, eGameState::NORMAL);
    EXPECT_EQ(PlayerManager::instance()->score(), 0);
}

}  // namespace
