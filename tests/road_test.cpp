// The road of a run through the game scene's screens, played like a player would: menu, game,
// pause and the resume count-down, the continue offer, touch to start, the end screen, the popups
// and back to the menu; the back key on each screen; what the menu does on each kind of entry.
#include "tests/road_fixture.h"

#include "app/autopilot.h"
#include "app/run_report.h"
#include "characters/PlayerManager.h"
#include "engine/input_feed.h"
#include "screens/Continue.h"
#include "screens/Game.h"
#include "screens/Menu.h"

namespace {

using roadtest::RoadWorld;

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& e : v) s += (s.empty() ? "" : " ") + e;
    return s;
}

TEST_F(RoadWorld, EveryMoveOfTheScreenGraphWithTheBackKeyOnEachScreen) {
    Start();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Current(), "Menu");
    EXPECT_NE(gm->playerGO, nullptr) << "the first entry creates the character";
    EXPECT_EQ(ads.bannerShows, 1) << "the first entry shows the banner";

    // Menu: back opens the exit popup; its stay button closes it.
    Back();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Popup(), "Exit");
    ASSERT_TRUE(Click("ButtonStay"));
    ASSERT_TRUE(Idle());
    for (const char* button : {"ButtonSetting", "ButtonCredit"}) {
        ASSERT_TRUE(Click(button)) << button;
        ASSERT_TRUE(Idle());
        EXPECT_NE(Popup(), "");
        Back();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Popup(), "") << button << ": the back key closes its popup";
    }

    // Menu -> Game; back opens the pause popup, which freezes the game.
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    EXPECT_EQ(gm->state, eGameState::NORMAL);
    Back();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Popup(), "Pause");
    EXPECT_EQ(world->time().timeScale, 0);
    // Back on the pause popup over the game: the count-down at once, still frozen, then the game.
    Back();
    EXPECT_EQ(Current(), "Resume");
    EXPECT_EQ(Popup(), "");
    EXPECT_EQ(world->time().timeScale, 0);
    ASSERT_TRUE(UntilScreen("Game", 400));
    EXPECT_EQ(world->time().timeScale, 1);

    // No taps: the run is lost at the first corner; a video is ready, so the offer comes.
    ASSERT_TRUE(UntilScreen("Continue"));
    EXPECT_TRUE(GTracker::reachEndscreen);
    EXPECT_EQ(world->prefs().GetInt("NEW_USER", 1), 0) << "the offer saved the progress";
    EXPECT_EQ(GTracker::deadCount(), 0) << "no death counted before the end screen";
    ASSERT_TRUE(Click("ButtonMovie"));
    ads.video.Finish(true);
    ASSERT_TRUE(UntilScreen("TouchToStart", 120));
    EXPECT_FALSE(GTracker::canContinue);
    EXPECT_EQ(gm->state, eGameState::TOUCHTOPLAY);

    // Touch to start: back opens the pause popup; back closes it again.
    Back();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Popup(), "Pause");
    Back();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Popup(), "");
    EXPECT_EQ(Current(), "TouchToStart");
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    EXPECT_EQ(gm->state, eGameState::NORMAL);

    // The second loss of the run goes straight to the end, though a video is ready again.
    ASSERT_TRUE(ads.video.IsLoaded());
    ASSERT_TRUE(UntilScreen("End"));
    EXPECT_EQ(GTracker::deadCount(), 1);
    EXPECT_FALSE(dynamic_cast<Game*>(screens->FindStateByName("Game"))->m_IsFirstLauch);

    // End: the share popup, closed by the back key.
    ASSERT_TRUE(Click("ButtonShare"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Popup(), "Share");
    Back();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Popup(), "");

    // End -> Menu; a back key during the transition is dropped.
    ASSERT_TRUE(Click("ButtonEndMenu"));
    Frame(5);
    ASSERT_TRUE(screens->isBusy());
    Back();
    ASSERT_TRUE(UntilScreen("Menu"));
    Frame(3);
    EXPECT_EQ(Popup(), "");
    EXPECT_EQ(gm->state, eGameState::NONE) << "a new run is prepared";

    // Exit: quit.
    Back();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Click("ButtonQuit"));
    EXPECT_TRUE(world->app().quitRequested());

    EXPECT_EQ(Joined(trail),
              "+Exit -Exit +Setting -Setting +Credit -Credit Game +Pause Resume -Pause Game Continue TouchToStart "
              "+Pause -Pause Game End +Share -Share Menu +Exit");
}

TEST_F(RoadWorld, ALostRunWithoutAVideoEndsAtOnceAndTheMenuShowsTheScoreFromThenOn) {
    ads.fill = false;
    Start();
    ASSERT_TRUE(Idle());
    GOverlay* score = screens->FindOverlayByName("Score");
    EXPECT_FALSE(score->canvas()->enabled()) << "before any run reached the end, the menu leaves the score alone";
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    ASSERT_TRUE(UntilScreen("End"));
    EXPECT_EQ(trail.size(), 2u) << Joined(trail);
    EXPECT_FALSE(dynamic_cast<Game*>(screens->FindStateByName("Game"))->m_IsFirstLauch);
    screens->HideOverlay("Score", true);
    ASSERT_TRUE(Click("ButtonEndMenu"));
    ASSERT_TRUE(UntilScreen("Menu"));
    EXPECT_TRUE(score->canvas()->enabled()) << "after it, every menu entry shows the score";
}

TEST_F(RoadWorld, TheContinueCountDownStopsWhileTheVideoPlaysAndGoesOnAfterASkippedOne) {
    Start();
    Tap();
    ASSERT_TRUE(UntilScreen("Continue"));
    const auto* offer = dynamic_cast<Continue*>(screens->FindStateByName("Continue"));
    Frame(60);
    const float stopped = offer->counter();
    EXPECT_LT(stopped, offer->m_WaitTime - 1);
    ASSERT_TRUE(Click("ButtonMovie"));
    Frame(200);  // longer than the time that was left
    EXPECT_EQ(offer->counter(), stopped);
    EXPECT_EQ(Current(), "Continue");
    ads.video.Finish(false);  // closed before the end: no reward
    Frame(30);
    EXPECT_LT(offer->counter(), stopped - 0.4f) << "the count-down goes on from where it stopped";
    ASSERT_TRUE(UntilScreen("End", static_cast<int>(stopped * 60) + 30));
    EXPECT_TRUE(GTracker::canContinue) << "no continue was taken";
    EXPECT_EQ(GTracker::deadCount(), 1);
}

TEST_F(RoadWorld, KeysAloneCarryARunThroughTheOfferAndTheEndBackToTheMenu) {
    auto key = [this] {
        Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Space, true); });
        Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Space, false); });
    };
    Start();
    ASSERT_TRUE(Idle());
    key();
    ASSERT_TRUE(UntilScreen("Game"));
    ASSERT_TRUE(UntilScreen("Continue"));
    key();
    EXPECT_TRUE(ads.video.showing) << "a key tap takes the offer";
    ads.video.Finish(true);
    ASSERT_TRUE(UntilScreen("TouchToStart"));
    key();
    ASSERT_TRUE(UntilScreen("Game"));
    ASSERT_TRUE(UntilScreen("End"));
    key();
    ASSERT_TRUE(UntilScreen("Menu"));
    EXPECT_EQ(Joined(trail), "Game Continue TouchToStart Game End Menu");
}

TEST_F(RoadWorld, ReturningFromTheStoreCreatesTheCharacterAgainAndIsNotCounted) {
    Start();
    ASSERT_TRUE(Idle());
    const auto* menu = dynamic_cast<Menu*>(screens->FindStateByName("Menu"));
    ASSERT_EQ(menu->enterGameCount, 1);
    ASSERT_TRUE(Click("StoreButton"));
    ASSERT_TRUE(UntilScreen("Store"));
    EXPECT_EQ(PlayerManager::instance()->ingame(), nullptr) << "the menu removed the character at the flash";
    Back();
    ASSERT_TRUE(UntilScreen("Menu"));
    ASSERT_NE(PlayerManager::instance()->ingame(), nullptr);
    EXPECT_TRUE(PlayerManager::instance()->ingame()->activeInHierarchy());
    EXPECT_EQ(menu->enterGameCount, 1);
    EXPECT_EQ(ads.bannerShows, 1);
    EXPECT_TRUE(ads.interstitialDeadCounts.empty());
}

// The menu's rate prompt: the 5th counted entry opens it unless the rate button was ever pressed
// (exactly 1 stored), once the entry's animations have ended. Parameter: the stored flag (-1 absent).
struct RatePrompt : RoadWorld, ::testing::WithParamInterface<int> {};

TEST_P(RatePrompt, OpensOnTheFifthCountedEntryWhileNotRated) {
    const int stored = GetParam();
    const bool opens = stored != 1;
    if (stored >= 0) world->prefs().SetInt("PRESS_RATE_US", stored);
    Start();
    ASSERT_TRUE(Idle());
    // Four more entries from the game through the pause popup's menu button.
    for (int entry = 2; entry <= 5; ++entry) {
        EXPECT_EQ(Popup(), "") << entry;
        Tap();
        ASSERT_TRUE(UntilScreen("Game"));
        Back();
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(Click("ButtonPauseMenu"));
        Frame();
        bool openedWhileBusy = false;
        for (int i = 0; i < 200 && screens->isBusy(); ++i) {
            openedWhileBusy = openedWhileBusy || Popup() == "Rate";
            Frame();
        }
        EXPECT_FALSE(openedWhileBusy);
        ASSERT_EQ(Current(), "Menu");
    }
    Frame();
    EXPECT_EQ(Popup() == "Rate", opens) << Joined(trail);
}

INSTANTIATE_TEST_SUITE_P(StoredFlag, RatePrompt, ::testing::Values(-1, 1, 2));

TEST_F(RoadWorld, TheAutopilotTakesOneContinuePerRunAndInterstitialsComeAtTheirPace) {
    ads.autoFinishFrames = 90;
    Start();
    sb::Autopilot::Settings settings;
    settings.continueChance = 1;
    sb::Autopilot pilot(*world, 5, settings);
    sb::RunReport report;
    int continues = 0;
    // Six ended runs, and back on the menu after the last.
    for (int i = 0; i < 200000 && (report.endedRuns() < 6 || Current() != "Menu" || screens->isBusy()); ++i) {
        const std::string before = Current();
        Step([&](sb::InputFeed&) { pilot.BeforeFrame(); });
        report.Observe(*world);
        if (Current() == "Continue" && before != "Continue") ++continues;
    }
    ASSERT_EQ(report.endedRuns(), 6);
    ASSERT_EQ(report.runs().size(), 6u);
    for (const sb::RunResult& r : report.runs()) EXPECT_TRUE(r.continued);
    EXPECT_EQ(continues, 6) << "one offer per run: the second loss goes to the end";
    EXPECT_EQ(pilot.offersTaken(), 6);
    EXPECT_EQ(GTracker::deadCount(), 6);
    // Three deaths pass without one, then every second return from the end screen shows one.
    EXPECT_EQ(ads.interstitialDeadCounts, (std::vector<int>{4, 6}));
    EXPECT_EQ(world->prefs().GetInt("BEST", -1), PlayerManager::instance()->best());
}

}  // namespace
