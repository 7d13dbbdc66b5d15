// The screen manager's moves as recorded call sequences: which hooks run, in which order, with
// which other-screen name, in which frame; busy dropping, the back key, sort orders, shields and
// the progress values the transition effect receives.
#include <cmath>

#include "tests/content_faults.h"
#include "tests/screens_fixture.h"

namespace {

using screens_test::ScreensFixture;
using Lines = std::vector<std::string>;

struct ManagerTest : ScreensFixture {
    ManagerTest() {
        Frames(1);  // the manager's first-active hook enters the first screen
        UntilIdle();
        Frames(3);  // the menu's show animation has ended
        Mark();
    }
    // Starts the named move (any of the five) to `target`.
    void Move(std::string_view move, const char* target) {
        if (move == "Load") mgr->Load(target);
        if (move == "ConcurrentLoad") mgr->ConcurrentLoad(target);
        if (move == "TransitionLoad") mgr->TransitionLoad(target);
        if (move == "Popup") mgr->Popup(target);
    }
    void OpenPause() {
        mgr->Popup("Pause");
        UntilIdle();
        Mark();
    }
};

using ManagerStartUp = ScreensFixture;

TEST_F(ManagerStartUp, DeactivatesEveryScreenThenEntersTheFirstWithTheEmptyNameAndItsColourAtOnce) {
    for (GState* s : mgr->m_States) s->canvas()->SetEnabled(false);
    game->color.type = eGStateColorType::None;
    Mark();
    Frames(1);
    EXPECT_EQ(rec.lines, (Lines{"1 Menu.Enter('',1)"}));
    EXPECT_EQ(mgr->current(), "Menu");
    EXPECT_TRUE(Active(menu));
    EXPECT_FALSE(Active(game));
    EXPECT_FALSE(Active(pause));
    for (GState* s : mgr->m_States) EXPECT_TRUE(s->canvas()->enabled()) << s->gameObject().name();
    // A Fade instruction is applied at once at start-up.
    EXPECT_EQ(camera->backgroundColor, menu->color.color);
    EXPECT_FALSE(GBackgroundCamera::instance()->fading());
    EXPECT_FALSE(mgr->isBusy());
}

TEST_F(ManagerTest, ConcurrentLoadAnimatesBothScreensAndMakesTheNextCurrentAtOnce) {
    mgr->ConcurrentLoad("Game");
    EXPECT_TRUE(mgr->isBusy());
    EXPECT_EQ(mgr->current(), "Game");
    EXPECT_EQ(SortOrder(menu), 0);
    EXPECT_EQ(SortOrder(game), 1);
    EXPECT_TRUE(GBackgroundCamera::instance()->fading());  // the game's Fade instruction
    Frames(1);
    EXPECT_TRUE(Active(menu));
    EXPECT_TRUE(Active(game));
    EXPECT_EQ(UntilIdle(), 2);
    EXPECT_EQ(rec.lines, (Lines{"0 Game.Enter(Menu,1)", "0 Menu.Exit(Game,1)"}));
    EXPECT_FALSE(Active(menu));
    EXPECT_TRUE(Active(game));
    // The next screen ticks from the first frame on; the outgoing one never again.
    EXPECT_EQ(game->tickFrames, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(menu->tickFrames.empty());
}

TEST_F(ManagerTest, ConcurrentLoadWaitsForTheLongerAnimation) {
    menu->animFrames = 1;
    game->animFrames = 4;
    mgr->ConcurrentLoad("Game");
    Frames(2);
    EXPECT_FALSE(Active(menu));  // its hide ended in frame 1, seen in frame 2
    EXPECT_TRUE(mgr->isBusy());
    EXPECT_EQ(UntilIdle(), 3);
}

TEST_F(ManagerTest, TransitionLoadHidesCoversSwapsUncoversAndShowsStepByStep) {
    fx->m_Duration = 0.1f;  // 3 frames of 1/30 s each way
    mgr->TransitionLoad("Game");
    EXPECT_TRUE(emptyShield->activeSelf());
    EXPECT_EQ(SortOrder(menu), 0);
    EXPECT_EQ(SortOrder(game), 1);
    UntilIdle();
    EXPECT_EQ(rec.lines, (Lines{
                             "0 Menu.Exit(Game,1)",
                             "3 Menu.OnHide",  // hide ends in frame 2, seen in frame 3
                             "3 fx.StartProgress",
                             "6 Menu.OnExitFlash(Game)",
                             "6 Game.Enter(Menu,1)",
                             "6 Game.OnEnterFlash(Menu)",
                             "9 fx.EndProgress",
                             "9 Game.OnShow",
                         }));
    EXPECT_FALSE(emptyShield->activeSelf());
    EXPECT_FALSE(Active(menu));
    EXPECT_TRUE(Active(game));
    // The current screen keeps ticking until the swap; the next one from the swap on.
    EXPECT_EQ(menu->tickFrames, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(game->tickFrames.front(), 7u);
    // A Fade instruction is applied at once while the view is covered.
    EXPECT_EQ(camera->backgroundColor, game->color.color);
    EXPECT_FALSE(GBackgroundCamera::instance()->fading());
}

TEST_F(ManagerTest, TheNextScreenStaysInactiveUntilTheSwap) {
    mgr->TransitionLoad("Game");
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        EXPECT_FALSE(Active(game)) << "frame " << i + 1;
        EXPECT_EQ(mgr->current(), "Menu");
    }
    Frames(1);
    EXPECT_TRUE(Active(game));
    EXPECT_EQ(mgr->current(), "Game");
}

TEST_F(ManagerTest, TransitionProgressRunsFromZeroToExactlyOneAndBackToExactlyZero) {
    struct Case {
        float duration;
        int framesEachWay;
    };
    for (const Case c : {Case{0.1f, 3}, Case{0.25f, 8}, Case{0.001f, 1}, Case{0.0f, 1}}) {
        SCOPED_TRACE(c.duration);
        fx->m_Duration = c.duration;
        const char* target = mgr->current() == "Menu" ? "Game" : "Menu";
        Mark();
        mgr->TransitionLoad(target);
        UntilIdle();
        const auto& p = fx->progress;
        ASSERT_EQ(p.size(), static_cast<std::size_t>(2 * (c.framesEachWay + 1)));
        const std::size_t half = p.size() / 2;
        EXPECT_EQ(p.front().second, 0.0f);
        EXPECT_EQ(p[half - 1].second, 1.0f);
        EXPECT_EQ(p[half].second, 1.0f);
        EXPECT_EQ(p[half - 1].first, p[half].first) << "both ones come in the swap frame";
        EXPECT_EQ(p.back().second, 0.0f);
        for (std::size_t i = 1; i < half; ++i) EXPECT_GT(p[i].second, p[i - 1].second);
        for (std::size_t i = half + 1; i < p.size(); ++i) EXPECT_LT(p[i].second, p[i - 1].second);
        for (std::size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i].first - p[i - 1].first, 1u);
        // The last value before EndProgress is 0, in the frame of EndProgress.
        const std::string endLine = std::to_string(p.back().first) + " fx.EndProgress";
        EXPECT_NE(std::find(rec.lines.begin(), rec.lines.end(), endLine), rec.lines.end());
        Frames(1);
    }
}

TEST_F(ManagerTest, ATransitionCompletesInRealTimeWhileTheTimeScaleIsZero) {
    world.time().timeScale = 0;
    mgr->TransitionLoad("Game");
    EXPECT_EQ(UntilIdle(), 9);
    EXPECT_EQ(mgr->current(), "Game");
    EXPECT_EQ(fx->progress.back().second, 0.0f);
}

TEST_F(ManagerTest, PopupOpensOverTheScreenAndClosesGivingTheFocusBackAtTheStartOfItsHide) {
    mgr->Popup("Pause");
    EXPECT_EQ(SortOrder(pause), GStateManager::kPopupSortOrder);
    EXPECT_TRUE(shield->activeSelf());
    EXPECT_TRUE(Active(pause));
    EXPECT_EQ(mgr->currentPopup(), pause);
    EXPECT_EQ(UntilIdle(), 3);
    mgr->ClosePopup();
    EXPECT_EQ(UntilIdle(), 3);
    EXPECT_EQ(rec.lines, (Lines{
                             "0 Menu.OnFocus(Pause,0)",
                             "0 Pause.Enter(none,1)",
                             "3 Pause.OnShow",
                             "3 Menu.OnFocus(Pause,1)",
                             "3 Pause.Exit(none,1)",
                             "6 Pause.OnHide",
                         }));
    EXPECT_FALSE(shield->activeSelf());
    EXPECT_FALSE(Active(pause));
    EXPECT_EQ(mgr->currentPopup(), nullptr);
    // The screen under the popup ticked all along; the popup never.
    EXPECT_EQ(menu->tickFrames.size(), 6u);
    EXPECT_TRUE(pause->tickFrames.empty());
}

TEST_F(ManagerTest, ClosePopupWithoutAPopupDoesNothing) {
    mgr->ClosePopup();
    EXPECT_FALSE(mgr->isBusy());
    Frames(2);
    EXPECT_TRUE(rec.lines.empty());
}

TEST_F(ManagerTest, LoadSwapsWithinTheCallWithoutAnimationsSortOrdersOrColour) {
    const sb::Color before = camera->backgroundColor;
    SCOPED_TRACE("load");
    menu->canvas()->SetSortOrder(7);
    mgr->Load("Game");
    EXPECT_FALSE(mgr->isBusy());
    EXPECT_EQ(rec.lines, (Lines{"0 Menu.Exit(Game,0)", "0 Game.Enter(Menu,0)"}));
    EXPECT_EQ(mgr->current(), "Game");
    EXPECT_FALSE(Active(menu));
    EXPECT_TRUE(Active(game));
    EXPECT_FALSE(game->isAnimating());
    EXPECT_EQ(SortOrder(menu), 7);
    EXPECT_EQ(camera->backgroundColor, before);
}

// Each load closes an open popup at once: Exit(none, false), no OnHide, no focus for the screen below.
TEST_F(ManagerTest, EveryLoadClosesAnOpenPopupAtOnce) {
    for (const char* move : {"Load", "ConcurrentLoad", "TransitionLoad"}) {
        SCOPED_TRACE(move);
        OpenPause();
        const char* target = mgr->current() == "Menu" ? "Game" : "Menu";
        Move(move, target);
        ASSERT_FALSE(rec.lines.empty());
        EXPECT_EQ(rec.lines.front(), "0 Pause.Exit(none,0)");
        EXPECT_FALSE(Active(pause));
        EXPECT_FALSE(shield->activeSelf());
        EXPECT_EQ(mgr->currentPopup(), nullptr);
        UntilIdle();
        for (const std::string& l : rec.lines) {
            EXPECT_EQ(l.find("Pause.OnHide"), std::string::npos) << l;
            EXPECT_EQ(l.find("OnFocus"), std::string::npos) << l;
        }
        Frames(3);
    }
}

TEST_F(ManagerTest, RequestsWhileBusyAreDroppedNotQueued) {
    mgr->ConcurrentLoad("Game");
    mgr->ConcurrentLoad("Menu");
    mgr->TransitionLoad("Menu");
    mgr->Popup("Pause");
    mgr->Load("Menu");
    mgr->ClosePopup();
    Frames(1);
    mgr->Popup("Pause");
    UntilIdle();
    Frames(10);
    EXPECT_EQ(rec.lines, (Lines{"0 Game.Enter(Menu,1)", "0 Menu.Exit(Game,1)"}));
    EXPECT_EQ(mgr->current(), "Game");
    EXPECT_EQ(mgr->currentPopup(), nullptr);
    EXPECT_FALSE(Active(pause));
}

TEST_F(ManagerTest, TheBackKeyGoesToTheScreenOrOnlyToThePopupAndNeverWhileBusy) {
    BackKeyFrame();
    EXPECT_EQ(rec.lines, (Lines{"1 Menu.OnKeyBack"}));

    Mark();
    mgr->Popup("Pause");
    BackKeyFrame();  // busy: dropped
    EXPECT_EQ(rec.lines, (Lines{"0 Menu.OnFocus(Pause,0)", "0 Pause.Enter(none,1)"}));
    UntilIdle();

    Mark();
    BackKeyFrame();  // the popup closes itself; the screen below hears nothing of the key
    EXPECT_EQ(rec.lines, (Lines{"1 Pause.OnKeyBack", "1 Menu.OnFocus(Pause,1)", "1 Pause.Exit(none,1)"}));
    UntilIdle();
    EXPECT_EQ(mgr->currentPopup(), nullptr);
}

TEST_F(ManagerTest, AnUnknownScreenNameChangesNothingAndLeavesTheManagerIdle) {
    const sbtest::ExpectContentFaults unknownNames;
    for (const char* move : {"Popup", "ConcurrentLoad", "TransitionLoad", "Load"}) {
        Move(move, "menu");  // names are case-sensitive
        EXPECT_FALSE(mgr->isBusy());
    }
    Frames(3);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_EQ(mgr->current(), "Menu");
    EXPECT_TRUE(Active(menu));
}

// A swap onto the current screen is refused with one log line: no hook runs, the screen stays
// shown (not in its hide pose) and the manager idle, also while a popup is open.
TEST_F(ManagerTest, ALoadOntoTheCurrentScreenIsALoggedNoOpThatLeavesTheManagerIdle) {
    const sbtest::ExpectContentFaults movesOntoTheCurrentScreen;
    std::vector<std::string> logged;
    sb::Log::SetSink([&](sb::Log::Level, std::string_view line) { logged.emplace_back(line); });
    for (const bool popupOpen : {false, true}) {
        if (popupOpen) OpenPause();
        for (const char* move : {"Load", "ConcurrentLoad", "TransitionLoad"}) {
            SCOPED_TRACE(std::string(move) + (popupOpen ? " under a popup" : ""));
            Move(move, "Menu");
            EXPECT_FALSE(mgr->isBusy());
            Frames(3);
            EXPECT_TRUE(rec.lines.empty()) << rec.lines.front();
            EXPECT_EQ(mgr->current(), "Menu");
            EXPECT_TRUE(Active(menu));
            EXPECT_FALSE(emptyShield->activeSelf());
            EXPECT_EQ(mgr->currentPopup(), popupOpen ? pause : nullptr);
        }
    }
    sb::Log::SetSink(nullptr);
    ASSERT_EQ(logged.size(), 1u) << "one line for the fault, however often it is met";
    EXPECT_NE(logged[0].find("current screen \"Menu\""), std::string::npos) << logged[0];
    // The manager still moves.
    mgr->ConcurrentLoad("Game");
    UntilIdle();
    EXPECT_EQ(mgr->current(), "Game");
    EXPECT_FALSE(Active(menu));
}

class TapHint : public GOverlay {};

// Overlays live in a list of their own: a name may be both a screen and an overlay; lookups are
// exact, case-sensitive and take the first match in list order; a typed lookup checks the type.
TEST_F(ManagerTest, OverlaysAreFoundByExactNameInTheirOwnListAndByType) {
    auto make = [this](const char* name, bool tapHint) {
        world.BeginBuild();
        sb::GameObject& go = world.CreateObject(name);
        GOverlay* o = tapHint ? &go.AddComponent<TapHint>() : &go.AddComponent<GOverlay>();
        go.AddComponent<sb::Canvas>();
        world.EndBuild();
        mgr->m_Overlays.push_back(o);
        return o;
    };
    GOverlay* menuOverlay = make("Menu", false);
    GOverlay* hint = make("Hint", true);
    GOverlay* secondHint = make("Hint", false);

    EXPECT_EQ(mgr->FindOverlayByName("Menu"), menuOverlay);
    EXPECT_EQ(mgr->FindStateByName("Menu"), menu);
    EXPECT_EQ(mgr->FindOverlayByName("Hint"), hint);
    EXPECT_EQ(mgr->FindOverlayByName("hint"), nullptr);
    EXPECT_EQ(mgr->FindOverlayByName("Pause"), nullptr);
    EXPECT_EQ(mgr->GetOverlay<TapHint>("Hint"), hint);
    EXPECT_EQ(mgr->GetOverlay<TapHint>("Menu"), nullptr);  // there, but not a TapHint
    EXPECT_EQ(mgr->GetOverlay<GOverlay>("Menu"), menuOverlay);

    mgr->HideOverlay("Hint", true);
    EXPECT_FALSE(hint->canvas()->enabled());
    EXPECT_TRUE(secondHint->canvas()->enabled());
    mgr->HideAllOverlay(true);
    for (GOverlay* o : mgr->m_Overlays) EXPECT_FALSE(o->canvas()->enabled()) << o->gameObject().name();
    mgr->ShowAllOverlay(true);
    for (GOverlay* o : mgr->m_Overlays) EXPECT_TRUE(o->canvas()->enabled()) << o->gameObject().name();
}

}  // namespace
