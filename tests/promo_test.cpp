// The promotion and the store links: rotation through the promoted apps, the lock after a visit
// on a fake clock, saved positions and times that are out of range or unreadable, the rate and
// visit buttons, and the menu elements that show by condition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "characters/PlayerManager.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "screens/DisableMenuElement.h"
#include "screens/GButton.h"
#include "screens/GTracker.h"
#include "services/GApplication.h"
#include "services/GButtonRate.h"
#include "services/GButtonVisit.h"
#include "services/GPromoManager.h"

namespace {

struct Promo : ::testing::Test {
    sb::World world;
    std::time_t now = 1800000000;  // the fake clock
    sb::Sprite pictures[3];

    Promo() { sb::Log::SetQuiet(true); }
    ~Promo() override { sb::Log::SetQuiet(false); }

    // A promotion of `apps` apps, created with what the store holds now.
    GPromoManager& Make(int apps = 3) {
        world.BeginBuild();
        GPromoManager& p = world.CreateObject("GPromoManager").AddComponent<GPromoManager>();
        p.m_Interval = 30;
        for (int i = 0; i < apps; ++i) p.m_Data.push_back({"com.example.app" + std::to_string(i), &pictures[i]});
        p.clock = [this] { return now; };
        world.EndBuild();
        return p;
    }
    const std::vector<std::string>& opened() { return world.app().openedUrls(); }
};

TEST_F(Promo, AFreshInstallIsOpenAtTheFirstAppAndAVisitLocksAndMovesOn) {
    GPromoManager& p = Make();
    EXPECT_TRUE(p.CanVisit());
    EXPECT_EQ(p.GetSprite(), &pictures[0]);
    p.Visit();
    ASSERT_EQ(opened(), (std::vector<std::string>{"market://details?id=com.example.app0"}));
    EXPECT_EQ(world.prefs().GetInt(GPromoManager::INDEX_PREFS, -1), 1);
    std::time_t saved = 0;
    ASSERT_TRUE(GPromoManager::ParseTime(world.prefs().GetString(GPromoManager::NEXT_VISIT_PREFS), saved));
    EXPECT_EQ(saved, now + 30 * 60);
    EXPECT_FALSE(p.CanVisit());
    EXPECT_DOUBLE_EQ(p.GetRemainSeconds(), 30 * 60);

    // Within the interval nothing happens; once it has passed the next app opens.
    now += 29 * 60;
    p.Visit();
    EXPECT_EQ(opened().size(), 1u);
    now += 61;
    EXPECT_TRUE(p.CanVisit());
    EXPECT_LT(p.GetRemainSeconds(), 0);
    p.Visit();
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_EQ(opened()[1], "market://details?id=com.example.app1");
}

TEST_F(Promo, TheRotationWrapsAndOneAppStaysItself) {
    world.prefs().SetInt(GPromoManager::INDEX_PREFS, 2);
    GPromoManager& three = Make(3);
    three.Visit();
    EXPECT_EQ(opened().back(), "market://details?id=com.example.app2");
    EXPECT_EQ(world.prefs().GetInt(GPromoManager::INDEX_PREFS, -1), 0);

    world.prefs().SetInt(GPromoManager::INDEX_PREFS, 0);
    world.prefs().SetString(GPromoManager::NEXT_VISIT_PREFS, "");
    GPromoManager& one = Make(1);
    one.Visit();
    EXPECT_EQ(opened().back(), "market://details?id=com.example.app0");
    EXPECT_EQ(world.prefs().GetInt(GPromoManager::INDEX_PREFS, -1), 0);
}

TEST_F(Promo, SavedStateOutsideTheListOrUnreadableCountsAsOpenAtAValidApp) {
    struct Case {
        int index;
        const char* time;
        int expectIndex;
        bool open;
    };
    const std::string locked = GPromoManager::FormatTime(now + 600);
    const std::string expired = GPromoManager::FormatTime(now - 600);
    const Case cases[] = {
        {7, "", 2, true},                     // beyond the end: the last app
        {-3, "", 0, true},                    // below the start: the first
        {1, "not a date", 1, true},           // unreadable: no lock
        {1, "2026-13-45 99:99:99", 1, true},  // a date that does not exist
        {1, "2027-01-15T", 1, true},          // a time begun but not given
        {1, locked.c_str(), 1, false},        // a real lock is kept
        {1, expired.c_str(), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " / " + std::to_string(c.index));
        world.prefs().SetInt(GPromoManager::INDEX_PREFS, c.index);
        world.prefs().SetString(GPromoManager::NEXT_VISIT_PREFS, c.time);
        GPromoManager& p = Make(3);
        EXPECT_EQ(p.index(), c.expectIndex);
        EXPECT_EQ(p.GetSprite(), &pictures[c.expectIndex]);
        EXPECT_EQ(p.promoLink(), "market://details?id=com.example.app" + std::to_string(c.expectIndex));
        EXPECT_EQ(p.CanVisit(), c.open);
    }
}

TEST_F(Promo, MovingTheClockBackLengthensTheLock) {
    GPromoManager& p = Make();
    p.Visit();
    now -= 3600;  // the device clock set back an hour
    EXPECT_DOUBLE_EQ(p.GetRemainSeconds(), 90 * 60);
    now += 90 * 60 + 1;
    EXPECT_TRUE(p.CanVisit());
}

TEST_F(Promo, TheRateButtonStoresTheFlagBeforeTheStorePageOpensAndTheVisitButtonOpensThePage) {
    bool storedWhenOpened = false;
    world.app().SetUrlOpener([&](std::string_view) { storedWhenOpened = GTracker::pressRateButton(); });
    world.BeginBuild();
    GApplication& app = world.CreateObject("GApplication").AddComponent<GApplication>();
    app.facebookPage = "https://www.example.com/page";
    sb::GameObject& rate = world.CreateObject("Rate");
    GButton& button = rate.AddComponent<GButton>();
    rate.AddComponent<GButtonRate>();
    GButtonVisit& visit = world.CreateObject("Visit").AddComponent<GButtonVisit>();
    world.EndBuild();
    EXPECT_EQ(app.linkInMarket, "market://details?id=" + world.app().identifier());
    button.m_OnClick.Raise();
    EXPECT_TRUE(storedWhenOpened);
    EXPECT_EQ(world.prefs().GetInt(GTracker::kPressRateKey, 0), 1);
    visit.Visit();
    EXPECT_EQ(opened(), (std::vector<std::string>{app.linkInMarket, "https://www.example.com/page"}));
}

TEST(DisableMenuElement, ShowsByTheEndScreenFlagAndTheNewUserFlag) {
    sb::World world;
    sb::Log::SetQuiet(true);
    PlayerManager& pm = world.CreateObject("PlayerManager").AddComponent<PlayerManager>();
    DisableMenuElement& e = world.CreateObject("Element").AddComponent<DisableMenuElement>();
    struct Case {
        bool useFirst, isFirst, useNew, isNew;
        bool reached, newUser;
        bool shown;
    };
    // The players who never saved first, then the same element after a save.
    const Case cases[] = {
        {false, false, false, false, false, true, true},  // no condition: always
        {true, true, false, false, false, true, false},   // hidden until a run reached the end
        {true, true, false, false, true, true, true},
        {true, false, false, false, true, true, false},  // shown only before that
        {false, false, true, true, false, true, false},  // hidden from players who never saved
        {false, false, true, false, false, true, true},  // shown to new players only
        {false, false, true, true, false, false, true},
        {false, false, true, false, false, false, false},
        {true, true, true, true, true, false, true},  // both must hold
        {true, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        if (!c.newUser && pm.isNewUser()) pm.Save();
        ASSERT_EQ(pm.isNewUser(), c.newUser);
        e.useFirstLauch = c.useFirst;
        e.isFirstLauch = c.isFirst;
        e.useNewUser = c.useNew;
        e.isNewUser = c.isNew;
        GTracker::reachEndscreen = c.reached;
        e.gameObject().SetActive(!c.shown);
        e.Check();
        EXPECT_EQ(e.gameObject().activeSelf(), c.shown) << "case " << (&c - cases);
    }
    GTracker::reachEndscreen = false;
    sb::Log::SetQuiet(false);
}

// Without a fake clock the promotion reads the session's local start clock plus the game's time:
// a stored lock has the same time left in every time zone, so a replay elsewhere sees the run's.
TEST(PromoClock, TheTimeLeftIsTheSameInEveryTimeZone) {
    sb::Log::SetQuiet(true);
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    std::vector<double> left;
    for (const char* zone : {"UTC0", "JST-9", "PST8PDT,M3.2.0,M11.1.0"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        sb::ApplicationInfo info;
        std::tm start{};
        start.tm_year = 127;  // 2027-01-03 10:00:00 on the player's clock
        start.tm_mon = 0;
        start.tm_mday = 3;
        start.tm_hour = 10;
        info.localClockStart = timegm(&start);
        sb::World world(info, 1);
        world.prefs().SetString(GPromoManager::NEXT_VISIT_PREFS, "2027-01-03 10:30:00");
        world.BeginBuild();
        GPromoManager& p = world.CreateObject("GPromoManager").AddComponent<GPromoManager>();
        world.EndBuild();
        for (int i = 0; i < 600; ++i) world.Frame(0.1);  // a minute of the game's time
        left.push_back(p.GetRemainSeconds());
    }
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_NEAR(left[0], 29 * 60, 1);
    EXPECT_EQ(left[1], left[0]);
    EXPECT_EQ(left[2], left[0]);
    sb::Log::SetQuiet(false);
}

}  // namespace
