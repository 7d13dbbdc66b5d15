// The player manager: loading and saving progress under its keys, the change events, spending
// gems, owning and selecting skins, and the characters it parks and reuses by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "characters/PlayerManager.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "platform/prefs.h"

namespace {

using sb::GameObject;
using sb::World;

// A signed-in game-services client that keeps every reported score.
struct RecordingServices final : sb::GameServices {
    // Submissions in the order they came in, so a test can check how many were made as well as
    // their contents.
    std::vector<std::pair<std::string, int64_t>> reports;
    void Initialize() override {}
    // Answers before it returns, so no test has to run frames to get an answer; an empty callback
    // is skipped.
    void Authenticate(Result done) override {
        if (done) done(true);
    }
    // Signed in from the start, whether or not Authenticate was ever called.
    bool authenticated() const override { return true; }
    void ReportScore(int64_t score, std::string_view id, Result done) override {
        // The id arrives as a view, so it is copied into a string that outlives the call.
        reports.emplace_back(std::string(id), score);
        if (done) done(true);
    }
    void ShowLeaderboardUI() override {}
};

// Sits on each copy of the knight template, so a test can ask for the spawned character by
// component type.
struct Counted : sb::Component {
    int created = 0;
};

// Owns a world and the service recorder but creates no manager: a test first writes the keys it
// needs into prefs() and then calls Make. Tests that need several stores build their own worlds
// and managers instead.
struct PlayerManagerTest : ::testing::Test {
    World world;
    RecordingServices services;
    sb::Template knight{"Knight", [](GameObject& g) { g.AddComponent<Counted>(); }};
    sb::Template ninja{"Ninja", [](GameObject&) {}};
    int scoreEvents = 0, bestEvents = 0, gemEvents = 0;

    PlayerManagerTest() {
        // The recorder is registered in both places, as the game-services client and as the social
        // platform. Both registrations are global and point at a member of this fixture, so the
        // destructor has to undo both.
        sb::InstallGameServices(&services);
        sb::SetSocialPlatform(&services);
    }
    ~PlayerManagerTest() override {
        sb::SetSocialPlatform(nullptr);
        sb::InstallGameServices(nullptr);
    }
    sb::Prefs& prefs() { return world.prefs(); }
    // Creates the manager now, so that it loads whatever the store holds at this moment.
    PlayerManager& Make() {
        world.BeginBuild();  // the skin list is in place before the manager is created, as in a scene
        GameObject& go = world.CreateObject("PlayerManager");
        auto& pm = go.AddComponent<PlayerManager>();
        // The position in this list is the skin's number in the SKIN and SKIN_n keys: the knight
        // is 0 and costs nothing, the ninja is 1 and costs 250 gems.
        pm.skins = {{&knight, 0}, {&ninja, 250}};
        world.EndBuild();
        // The counters are attached after the build has ended, so they count only events raised
        // after this point.
        pm.OnScoreChange.Add([this] { ++scoreEvents; });
        pm.OnBestChange.Add([this] { ++bestEvents; });
        pm.OnGemChange.Add([this] { ++gemEvents; });
        return pm;
    }
};

// With no key in the store, the defaults decide: a missing NEW_USER counts as a new user, and skin
// 0 is owned although no SKIN_0 was ever written.
TEST_F(PlayerManagerTest, FreshInstallStartsEmptyAndOwnsOnlyTheFirstSkin) {
    PlayerManager& pm = Make();
    EXPECT_EQ(pm.best(), 0);
    EXPECT_EQ(pm.gem(), 0);
    EXPECT_EQ(pm.skin, 0);
    EXPECT_EQ(pm.score(), 0);
    EXPECT_TRUE(pm.isNewUser());
    EXPECT_TRUE(pm.SkinAvaiable(0));
    EXPECT_FALSE(pm.SkinAvaiable(1));
}

TEST_F(PlayerManagerTest, LoadsTheStoredProgress) {
    // Each stored value differs from what a fresh install gives, so a key that was not read would
    // show up as a default.
    prefs().SetInt("BEST", 42);
    prefs().SetInt("GEM", 17);
    prefs().SetInt("SKIN", 1);
    prefs().SetInt("NEW_USER", 0);
    prefs().SetInt("SKIN_1", 1);
    PlayerManager& pm = Make();
    EXPECT_EQ(pm.best(), 42);
    EXPECT_EQ(pm.gem(), 17);
    EXPECT_EQ(pm.skin, 1);
    EXPECT_FALSE(pm.isNewUser());
    EXPECT_TRUE(pm.SkinAvaiable(1));
}

TEST_F(PlayerManagerTest, NewUserFlagIsOnlyTheValueOne) {
    // The 2 is the telling case: a test for "not zero" would pass for 1 and 0 but wrongly call 2 a
    // new user.
    for (const int stored : {1, 0, 2}) {
        World w;
        w.prefs().SetInt("NEW_USER", stored);
        // Outside a build the component loads as soon as it is added, so the key must already be
        // in the store.
        auto& pm = w.CreateObject("PM").AddComponent<PlayerManager>();
        EXPECT_EQ(pm.isNewUser(), stored == 1) << "stored " << stored;
    }
}

// A stored selection outside the list or of a skin not owned loads as the first skin, with one
// warning, and the store keeps what it held.
TEST_F(PlayerManagerTest, AStoredSkinThatIsNoOwnedSkinOfTheListLoadsAsTheFirst) {
    struct Case {
        int stored;
        int owned;  // SKIN_1
        int loaded;
    };
    for (const Case c : {Case{7, 1, 0}, Case{-1, 1, 0}, Case{1, 0, 0}, Case{1, 2, 0}, Case{1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", SKIN_1 " << c.owned);
        World w;
        std::vector<std::string> warnings;
        sb::Log::SetSink([&](sb::Log::Level l, std::string_view t) {
            if (l == sb::Log::Level::Warning) warnings.emplace_back(t);
        });
        w.prefs().SetInt("SKIN", c.stored);
        w.prefs().SetInt("SKIN_1", c.owned);
        w.BeginBuild();
        auto& pm = w.CreateObject("PlayerManager").AddComponent<PlayerManager>();
        pm.skins = {{&knight, 0}, {&ninja, 250}};
        w.EndBuild();
        sb::Log::SetSink(nullptr);
        EXPECT_EQ(pm.skin, c.loaded);
        EXPECT_EQ(warnings.size(), c.loaded == c.stored ? 0u : 1u);
        EXPECT_EQ(w.prefs().GetInt("SKIN", 99), c.stored);
        EXPECT_EQ(pm.SpawnMain()->name(), c.loaded == 0 ? "Knight" : "Ninja");
    }
}

// Selecting a skin the list does not hold is a programmer error.
TEST_F(PlayerManagerTest, SelectingASkinOutsideTheListAsserts) {
    if (!sb::AssertsEnabled()) GTEST_SKIP() << "the engine is built without asserts";
    struct Failed {};
    const sb::AssertHandler previous =
        sb::SetAssertHandler([](const char*, const char*, const char*, int) { throw Failed{}; });
    PlayerManager& pm = Make();
    EXPECT_THROW(pm.SetSkin(2), Failed);
    EXPECT_THROW(pm.SetSkin(-1), Failed);
    EXPECT_NO_THROW(pm.SetSkin(1));
    sb::SetAssertHandler(previous);
    EXPECT_EQ(pm.skin, 1);
    EXPECT_EQ(prefs().GetInt("SKIN", -1), 1);
}

TEST_F(PlayerManagerTest, SaveKeepsTheBetterScoreAndSubmitsTheRunScore) {
    struct Case {
        int best, score, bestAfter;
        bool bestRaised;
    };
    // The run's score lies above, level with and below the stored best. Only 10 against 25 raises
    // it; the tie at 25 must not announce a new best.
    for (const Case c : {Case{10, 25, 25, true}, Case{25, 25, 25, false}, Case{30, 12, 30, false}}) {
        World w;
        RecordingServices s;
        // A fresh recorder for each case lets the check below expect exactly one report.
        sb::SetSocialPlatform(&s);
        w.prefs().SetInt("BEST", c.best);
        auto& pm = w.CreateObject("PM").AddComponent<PlayerManager>();
        int raised = 0;
        pm.OnBestChange.Add([&] { ++raised; });
        pm.SetScore(c.score);
        pm.IncreaseGem(3);
        pm.Save();
        EXPECT_EQ(pm.best(), c.bestAfter) << c.best << " vs " << c.score;
        // Only whether the event came is compared, so the number of times one save raises it is
        // left open.
        EXPECT_EQ(raised > 0, c.bestRaised) << c.best << " vs " << c.score;
        ASSERT_EQ(s.reports.size(), 1u);
        EXPECT_EQ(s.reports[0].first, "Kq7TzX2mWbR9pLc4Vd");
        EXPECT_EQ(s.reports[0].second, c.score) << "the run's score is submitted, not the best";
        EXPECT_EQ(w.prefs().GetInt("BEST", -1), c.bestAfter);
        EXPECT_EQ(w.prefs().GetInt("GEM", -1), 3);
        // The first save is what ends the new-user state, both in the store and in memory.
        EXPECT_EQ(w.prefs().GetInt("NEW_USER", -1), 0);
        EXPECT_FALSE(pm.isNewUser());
        EXPECT_EQ(pm.score(), c.score) << "saving leaves the score for the next run to reset";
    }
    // The last case's recorder is gone once the loop ends, so the platform pointer goes back to
    // the fixture's own.
    sb::SetSocialPlatform(&services);
}

TEST_F(PlayerManagerTest, EachSaveSubmitsTheScoreOfItsMoment) {
    PlayerManager& pm = Make();
    pm.SetScore(5);
    pm.Save();
    // The score carries on from 5 to 7, and the second report holds that total, not the 2 gained
    // since the first save.
    pm.IncreaseScore(2);
    pm.Save();
    ASSERT_EQ(services.reports.size(), 2u);
    EXPECT_EQ(services.reports[0].second, 5);
    EXPECT_EQ(services.reports[1].second, 7);
}

TEST_F(PlayerManagerTest, SettersRaiseTheirEventEvenWithoutAChange) {
    PlayerManager& pm = Make();
    // Starts the counts from zero, so only the four calls below are measured.
    scoreEvents = bestEvents = gemEvents = 0;
    pm.SetScore(0);
    pm.SetBest(0);
    pm.SetGem(0);
    pm.ResetScore();
    // One from SetScore and one from ResetScore, although the score was 0 throughout.
    EXPECT_EQ(scoreEvents, 2);
    EXPECT_EQ(bestEvents, 1);
    EXPECT_EQ(gemEvents, 1);
}

TEST_F(PlayerManagerTest, IncreasesChangeMemoryOnlyAndScoreWithoutAnOverlay) {
    PlayerManager& pm = Make();
    scoreEvents = gemEvents = 0;
    pm.IncreaseScore(1);
    pm.IncreaseScore(1);
    pm.IncreaseGem(4);
    EXPECT_EQ(pm.score(), 2);
    EXPECT_EQ(pm.gem(), 4);
    EXPECT_EQ(scoreEvents, 2);
    // One event per call, not per gem: four gems added together announce themselves once.
    EXPECT_EQ(gemEvents, 1);
    EXPECT_FALSE(prefs().HasKey("GEM")) << "gems wait for the next save";
}

// Gems and scores only grow; at the top of the int range they stay there instead of wrapping to a
// negative balance (and the sanitizer build aborting on the overflow).
TEST_F(PlayerManagerTest, GemsAndScoresStopAtTheTopInsteadOfWrapping) {
    prefs().SetInt("GEM", INT_MAX);
    PlayerManager& pm = Make();
    pm.IncreaseGem(1);
    EXPECT_EQ(pm.gem(), INT_MAX);
    // One below the top: the first increase reaches INT_MAX and the second must leave it there.
    pm.SetScore(INT_MAX - 1);
    pm.IncreaseScore(1);
    pm.IncreaseScore(1);
    EXPECT_EQ(pm.score(), INT_MAX);
    pm.Save();
    EXPECT_EQ(prefs().GetInt("GEM"), INT_MAX);
    EXPECT_EQ(prefs().GetInt("BEST"), INT_MAX);
    pm.IncreaseGem(-3);  // a change that is not a growth still counts in full
    // The cap applies to growth alone, so the 3 gems come off the full balance.
    EXPECT_EQ(pm.gem(), INT_MAX - 3);
}

// A negative gem balance or best score in the store reads as 0, with one warning naming the keys.
TEST_F(PlayerManagerTest, NegativeStoredBalancesLoadAsZeroWithOneWarning) {
    std::vector<std::string> warnings;
    sb::Log::SetQuiet(true);
    sb::Log::SetSink([&](sb::Log::Level l, std::string_view t) {
        // Info lines are dropped, so the counts below see nothing but warnings and anything more
        // severe.
        if (l != sb::Log::Level::Info) warnings.emplace_back(t);
    });
    struct Case {
        int best, gem;
        const char* named;  // what the warning names, or nullptr for no warning
    };
    // Both negative gives a single warning with both keys, one negative names just that key, and
    // the two zeros show that 0 itself is not treated as negative.
    for (const Case c :
         {Case{-1, -5, "BEST, GEM"}, Case{12, -5, "GEM"}, Case{INT_MIN, 3, "BEST"}, Case{0, 0, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.best) + " " + std::to_string(c.gem));
        warnings.clear();
        World w;
        w.prefs().SetInt("BEST", c.best);
        w.prefs().SetInt("GEM", c.gem);
        auto& pm = w.CreateObject("PM").AddComponent<PlayerManager>();
        EXPECT_EQ(pm.best(), c.best < 0 ? 0 : c.best);
        EXPECT_EQ(pm.gem(), c.gem < 0 ? 0 : c.gem);
        // The repaired balance is the one play builds on: a stored -5 becomes 0 and then 1, not
        // -4.
        pm.IncreaseGem(1);
        EXPECT_EQ(pm.gem(), (c.gem < 0 ? 0 : c.gem) + 1);
        if (!c.named) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // The space after the name matters: without it, a warning about "BEST, GEM" would also
        // satisfy the case that expects BEST alone.
        EXPECT_NE(warnings[0].find(std::string("negative ") + c.named + " "), std::string::npos) << warnings[0];
    }
    // The sink holds a reference to the local list of warnings, so it must be removed before the
    // test returns.
    sb::Log::SetSink(nullptr);
    sb::Log::SetQuiet(false);
}

TEST_F(PlayerManagerTest, ConsumeGemSpendsOnlyWhatIsThereAndStoresAtOnce) {
    struct Case {
        int amount;
        bool succeeds;
        int balanceAfter;
    };
    // From a balance of 5: spending all 5 is allowed and leaves 0, 6 is refused and leaves 5
    // untouched, and 2 leaves 3.
    for (const Case c : {Case{5, true, 0}, Case{6, false, 5}, Case{2, true, 3}}) {
        World w;
        auto& pm = w.CreateObject("PM").AddComponent<PlayerManager>();
        // Set before the handler is added, so its own event is not counted. It does not write the
        // store either, so a GEM key found later can only come from ConsumeGem.
        pm.SetGem(5);
        int ok = 0, failed = 0, events = 0;
        pm.OnGemChange.Add([&] { ++events; });
        pm.ConsumeGem(
            c.amount, [&] { ++ok; }, [&] { ++failed; });
        EXPECT_EQ(pm.gem(), c.balanceAfter) << "amount " << c.amount;
        EXPECT_EQ(ok, c.succeeds ? 1 : 0);
        EXPECT_EQ(failed, c.succeeds ? 0 : 1);
        EXPECT_EQ(events, c.succeeds ? 1 : 0);
        EXPECT_EQ(w.prefs().HasKey("GEM"), c.succeeds);
        // A refused purchase leaves the key missing, which reads back as the default -1.
        EXPECT_EQ(w.prefs().GetInt("GEM", -1), c.succeeds ? c.balanceAfter : -1);
    }
    // Without callbacks a failed purchase does nothing at all.
    PlayerManager& pm = Make();
    pm.ConsumeGem(1);
    EXPECT_EQ(pm.gem(), 0);
}

TEST_F(PlayerManagerTest, SkinsAreOwnedAndSelectedByTheirOwnKeys) {
    PlayerManager& pm = Make();
    gemEvents = 0;
    // Number 12 lies outside the two-skin list: unlocking just writes that number's own key. It
    // also shows that SKIN_12 is not mistaken for SKIN_1.
    pm.UnlockSkin(12);
    EXPECT_EQ(prefs().GetInt("SKIN_12", 0), 1);
    EXPECT_TRUE(pm.SkinAvaiable(12));
    EXPECT_FALSE(pm.SkinAvaiable(1));
    EXPECT_EQ(pm.skin, 0) << "unlocking does not select";
    EXPECT_EQ(gemEvents, 0);

    pm.SetSkin(0);
    EXPECT_FALSE(prefs().HasKey("SKIN")) << "selecting the selected skin writes nothing";
    // Selecting does not look at ownership: skin 1 becomes current and is stored although SKIN_1
    // was never set.
    pm.SetSkin(1);
    EXPECT_EQ(pm.skin, 1);
    EXPECT_EQ(prefs().GetInt("SKIN", -1), 1);
    EXPECT_EQ(pm.GetSkinPrice(1), 250);
}

TEST_F(PlayerManagerTest, SkinAvaiableReadsTheStoreAtEveryCall) {
    PlayerManager& pm = Make();
    EXPECT_FALSE(pm.SkinAvaiable(1));
    // Written past the manager, straight into the store, so an answer remembered from the call
    // above would still be false.
    prefs().SetInt("SKIN_1", 1);
    EXPECT_TRUE(pm.SkinAvaiable(1));
    prefs().SetInt("SKIN_1", 2);
    EXPECT_FALSE(pm.SkinAvaiable(1)) << "only the value 1 means owned";
}

TEST_F(PlayerManagerTest, CharactersAreParkedAndFoundAgainByName) {
    PlayerManager& pm = Make();
    GameObject* first = pm.SpawnMain();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Knight");
    EXPECT_TRUE(first->activeInHierarchy());
    EXPECT_EQ(first->transform().parent(), nullptr);
    // Moved away from where it was made, so the check after parking can tell a kept position from
    // a reset one.
    first->transform().SetPosition({3, 1, 4});

    pm.DeSpawnMain();
    EXPECT_FALSE(first->activeSelf());
    // Parked characters become children of the manager, and the next spawn searches those children
    // by name before making a new copy.
    EXPECT_EQ(first->transform().parent(), &pm.transform());
    EXPECT_EQ(first->transform().position(), (sb::Vector3{3, 1, 4})) << "parked where it was";
    EXPECT_EQ(pm.ingame(), nullptr);

    GameObject* again = pm.SpawnMain();
    EXPECT_EQ(again, first) << "the parked character is reused";
    EXPECT_EQ(again->transform().parent(), nullptr);
    EXPECT_TRUE(again->activeInHierarchy());
    // Asks for the character through Counted, the component the knight template adds.
    EXPECT_NE(pm.SpawnMain<Counted>(), nullptr);
}

TEST_F(PlayerManagerTest, TwoUsesOfOneTemplateGiveTwoInstancesAndTheEarlierParkedComesBackFirst) {
    PlayerManager& pm = Make();
    GameObject* a = pm.Spawn(&ninja);
    GameObject* b = pm.Spawn(&ninja);
    ASSERT_NE(a, b);
    // Equal names mean the search cannot tell the two apart, so child order alone decides which
    // one returns.
    EXPECT_EQ(a->name(), b->name());
    // Parking order is the reverse of spawning order, so the checks below prove that parking order
    // counts. This is first in, first out, unlike GPoolManager, which hands out the last return
    // first.
    pm.Despawn(b);
    pm.Despawn(a);
    EXPECT_EQ(pm.Spawn(&ninja), b) << "b was parked first, so it is first in child order";
    EXPECT_EQ(pm.Spawn(&ninja), a);
}

TEST_F(PlayerManagerTest, GemsNotSavedAreLostWithTheSession) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // store.
    const std::string dir = ::testing::TempDir() + "/pm_persist_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0755);
    // A leftover file from an earlier process with the same id would otherwise be loaded as
    // progress.
    std::remove((dir + "/prefs.json").c_str());
    {
        // The inner scope is the first session: the world is destroyed at its end, and the second
        // world below can learn of it only through the files in dir.
        World w(sb::ApplicationInfo{"id", "1", dir});
        auto& pm = w.CreateObject("PM").AddComponent<PlayerManager>();
        pm.IncreaseGem(9);
        pm.SetScore(14);
        pm.Save();
        // Memory now holds 9 + 5 = 14 gems while the store still says 9, which is what the next
        // session must load.
        pm.IncreaseGem(5);  // never saved
    }
    World w(sb::ApplicationInfo{"id", "1", dir});
    auto& pm = w.CreateObject("PM").AddComponent<PlayerManager>();
    EXPECT_EQ(pm.gem(), 9);
    EXPECT_EQ(pm.best(), 14);
    EXPECT_FALSE(pm.isNewUser());
}

}  // namespace
