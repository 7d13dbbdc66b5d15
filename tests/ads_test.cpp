// The simulated ads network and the ad manager over it: answers within the latency at frame
// boundaries, the interstitial pacing, rewards only for a finished video, and the test cards
// taking the input they cover.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/system_overlay.h"
#include "platform/engine.h"
#include "screens/GTracker.h"
#include "sdk/ads_network.h"
#include "services/GAdManager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A world with the network installed and, when asked, an ad manager built as the game scene does.
struct AdsWorld {
    std::unique_ptr<sb::World> world = std::make_unique<sb::World>();
    std::unique_ptr<sb::sdk::AdsNetwork> net;
    GAdManager* manager = nullptr;
    std::vector<std::string> trace;

    // The network is installed here, before AddManager can build a manager that needs it. Its
    // trace lines are collected so that tests can count requests, shows and closes.
    explicit AdsWorld(const sb::sdk::AdsConfig& config = Instant()) {
        net = std::make_unique<sb::sdk::AdsNetwork>(*world, config);
        sb::InstallAds(net.get());
        net->onTrace.Add([this](std::string_view line) { trace.emplace_back(line); });
    }
    ~AdsWorld() {
        world.reset();  // the scene's components hold the network's objects
        sb::InstallAds(nullptr);
    }
    // Settings that leave no waiting except for the frame boundary: answers need no latency, an
    // interstitial can be closed at once and a video lasts one second.
    static sb::sdk::AdsConfig Instant() {
        sb::sdk::AdsConfig c;
        c.latency = 0;
        c.interstitialCloseDelay = 0;
        c.videoSeconds = 1;
        return c;
    }
    GAdManager& AddManager(int after, int every) {
        world->BeginBuild();
        GAdManager& m = world->CreateObject("GAdManager").AddComponent<GAdManager>();
        m.m_Banner = "b";
        m.m_Interstitial = "i";
        m.m_Video = "v";
        m.m_ShowInterstitialAfterPlayerDie = after;
        m.m_ShowInterstitialEveryPlayerDie = every;
        world->EndBuild();
        manager = &m;
        return m;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world->input()).BeginFrame();
            world->Frame(kFrame);
        }
    }
    // The added half rounds to the nearest frame; without it 1.4 seconds could come out as 83
    // frames instead of 84 through floating-point error.
    void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
    // A press and release at the centre of the named control of the picture now shown.
    bool Click(std::string_view name) {
        const sb::UiRect* r = sb::SystemOverlay::Of(*world).FindControl(name);
        // No frame is run when the control is missing, so a failed click costs no simulated time.
        if (!r) return false;
        sb::InputFeed(world->input()).BeginFrame();
        for (sb::PointerPhase p : {sb::PointerPhase::Down, sb::PointerPhase::Up})
            sb::InputFeed(world->input()).FeedPointer({p, r->center(), 0, 0});
        world->Frame(kFrame);
        return true;
    }
    int Count(std::string_view line) const {
        // Only whole lines count; a comparison that holds adds 1.
        int n = 0;
        for (const std::string& t : trace) n += t == line;
        return n;
    }
};

TEST(AdsNetwork, EveryRequestIsAnsweredOnceWithinTheLatencyAtAFrameBoundary) {
    struct Case {
        double fill, fail;
        const char* answer;
    };
    // The three cases are a sure fill, no fill, and a failure that wins although the fill is sure
    // too.
    for (const Case c :
         {Case{1, 0, "video loaded"}, Case{0, 0, "video failed no fill"}, Case{1, 1, "video failed network error"}}) {
        sb::sdk::AdsConfig config;
        config.fill = c.fill;
        config.fail = c.fail;
        config.latency = 0.5;
        AdsWorld w(config);
        sb::RewardedVideoAd& v = w.net->rewardedVideo();
        int loaded = 0, failed = 0;
        v.onLoaded.Add([&] { ++loaded; });
        v.onFailedToLoad.Add([&](const sb::AdError&) { ++failed; });
        v.Load("v");
        EXPECT_EQ(loaded + failed, 0) << "never inside the call";
        int frames = 0;
        // The limit of 120 frames, two seconds, turns an answer that never comes into a failed
        // expectation instead of an endless loop.
        while (loaded + failed == 0 && frames < 120) {
            w.Frames(1);
            ++frames;
        }
        EXPECT_LE(frames, 31) << c.answer;  // 0.5 s at 60 frames a second, and the boundary after it
        // Two more seconds give a wrongly repeated answer time to show up.
        w.Seconds(2);
        EXPECT_EQ(loaded + failed, 1) << c.answer;
        EXPECT_EQ(v.IsLoaded(), loaded == 1);
        EXPECT_EQ(w.Count(c.answer), 1) << c.answer;
    }
}

TEST(AdsNetwork, AFailedLoadThenALateFillOfTheNextRequest) {
    sb::sdk::AdsConfig config = AdsWorld::Instant();
    config.fail = 1;
    AdsWorld w(config);
    sb::RewardedVideoAd& v = w.net->rewardedVideo();
    std::vector<std::string> events;
    v.onLoaded.Add([&] { events.push_back("loaded"); });
    v.onFailedToLoad.Add([&](const sb::AdError& e) { events.push_back("failed " + std::to_string(e.code)); });
    v.Load("v");
    w.Frames(1);
    // With fail at 1 the request ends in the network error, which carries code 2.
    ASSERT_EQ(events, (std::vector<std::string>{"failed 2"}));

    // The network recovers and is slow; a second request supersedes the first of the pair.
    w.net->config().fail = 0;
    // A latency of 3 allows an answer between 1.5 and 3 seconds. The first look comes after 1.4
    // seconds, the second after 3.1, and the last 3 seconds would reveal a second answer.
    w.net->config().latency = 3;
    v.Load("v");
    v.Load("v");
    w.Seconds(1.4);
    EXPECT_FALSE(v.IsLoaded()) << "not before half the latency";
    w.Seconds(1.7);
    EXPECT_TRUE(v.IsLoaded()) << "within the latency";
    w.Seconds(3);
    EXPECT_EQ(events, (std::vector<std::string>{"failed 2", "loaded"})) << "the superseded answer is dropped";
}

TEST(AdManager, InterstitialPacingFollowsTheDeadCount) {
    struct Case {
        int after, every;
        const char* shown;  // per menu entry from the end screen, dead counts 1, 2, 3, ...
    };
    // The first ad comes when the dead count exceeds the first number, the next ones at intervals
    // of the second: 3 and 2 show at 4, 6 and 8; 1 and 3 show at 2, 5 and 8.
    for (const Case c : {Case{3, 2, "...x.x.x"}, Case{0, 1, "xxxxx"}, Case{1, 3, ".x..x..x"}}) {
        AdsWorld w;
        GAdManager& m = w.AddManager(c.after, c.every);
        w.Frames(2);
        std::string shown;
        for (int dead = 1; dead <= static_cast<int>(std::string(c.shown).size()); ++dead) {
            GTracker::SetDeadCount(dead);
            // Counting right before and after the call ties a show to this very dead count.
            const int before = w.Count("interstitial show");
            m.ShowInterstitial();
            shown += w.Count("interstitial show") > before ? 'x' : '.';
            w.Frames(2);
            // A shown ad has to be closed before the next round, otherwise it would still cover
            // the screen and no new one would be loaded.
            if (w.net->fullScreenShown()) {
                ASSERT_TRUE(w.Click("AdInterstitialClose"));
            }
            w.Frames(2);  // the next interstitial loads
        }
        EXPECT_EQ(shown, c.shown) << "after " << c.after << " every " << c.every;
    }
}

TEST(AdManager, AnInterstitialThatIsNotLoadedNeitherShowsNorCounts) {
    sb::sdk::AdsConfig config = AdsWorld::Instant();
    config.fill = 0;
    AdsWorld w(config);
    GAdManager& m = w.AddManager(0, 2);
    w.Frames(2);
    // A dead count of 5 lies well past the threshold of 0, so that threshold is not what keeps the
    // ad away.
    GTracker::SetDeadCount(5);
    const int counter = m.interstitialCounter();
    m.ShowInterstitial();
    // The counter must stay put, so that an entry without a loaded ad does not use up a turn in
    // the pacing.
    EXPECT_EQ(m.interstitialCounter(), counter);
    EXPECT_EQ(w.Count("interstitial show"), 0);
    EXPECT_EQ(w.Count("interstitial request"), 1) << "a failed load is not retried";
}

TEST(AdManager, AVideoPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        double watch;  // seconds before the close control is clicked
        const char* outcome;
    };
    // The video lasts one second: closing after 0.3 is too early for the reward, closing after 1.5
    // comes after its end.
    for (const Case c : {Case{0.3, "fail"}, Case{1.5, "success coins 2"}}) {
        sb::sdk::AdsConfig config = AdsWorld::Instant();
        config.rewardAmount = 2.9;  // truncated toward zero
        AdsWorld w(config);
        GAdManager& m = w.AddManager(3, 2);
        w.Frames(2);
        ASSERT_TRUE(m.IsVideoReady());
        std::vector<std::string> got;
        m.ShowVideo([&](const std::string& type,
                        int amount) { got.push_back("success " + type + " " + std::to_string(amount)); },
                    [&] { got.push_back("fail"); });
        w.Seconds(c.watch);
        EXPECT_TRUE(w.net->fullScreenShown());
        EXPECT_TRUE(got.empty()) << "nothing before the close";
        ASSERT_TRUE(w.Click("AdVideoClose"));
        w.Frames(2);
        EXPECT_EQ(got, (std::vector<std::string>{c.outcome})) << c.watch;
        EXPECT_FALSE(w.net->fullScreenShown());
        EXPECT_TRUE(m.IsVideoReady()) << "the next video was requested at the close";
    }
}

// The second ShowVideo replaces the callbacks of the first, which are then never called. Those of
// the second stay in place after the close, so the failing load of the next video reaches the same
// fail callback once more.
TEST(AdManager, OnlyTheLastShowVideoCallsAndAFailedReloadCallsItsFailAgain) {
    AdsWorld w;
    GAdManager& m = w.AddManager(3, 2);
    w.Frames(2);
    std::vector<std::string> got;
    m.ShowVideo([&](const std::string&, int) { got.push_back("first success"); }, [&] { got.push_back("first fail"); });
    m.ShowVideo([&](const std::string&, int) { got.push_back("second success"); },
                [&] { got.push_back("second fail"); });
    w.Seconds(0.2);
    // Set before the click, because the close itself requests the next video.
    w.net->config().fail = 1;  // the next video's load fails
    ASSERT_TRUE(w.Click("AdVideoClose"));
    w.Frames(2);
    // One call is for closing at 0.2 of the video's one second, the other for the failed reload.
    EXPECT_EQ(got, (std::vector<std::string>{"second fail", "second fail"}));
    EXPECT_FALSE(m.IsVideoReady());
    w.Seconds(2);
    // One request from the manager's start and one from the close.
    EXPECT_EQ(w.Count("video request"), 2) << "no new request after a failed load";
}

TEST(AdManager, BannerStaysHiddenUntilShownThenCoversOnlyItsStrip) {
    AdsWorld w;
    GAdManager& m = w.AddManager(3, 2);
    w.Frames(3);
    EXPECT_FALSE(w.net->bannerShown());
    m.ShowBanner();
    w.Frames(1);
    EXPECT_TRUE(w.net->bannerShown());
    const sb::UiRect* strip = sb::SystemOverlay::Of(*w.world).FindControl("AdBanner");
    ASSERT_NE(strip, nullptr);
    // Screen positions grow downward here, so the strip's largest y equals the screen height when
    // it sits at the bottom edge.
    EXPECT_FLOAT_EQ(strip->yMax(), static_cast<float>(w.world->app().screenHeight()));
    EXPECT_FLOAT_EQ(strip->width, static_cast<float>(w.world->app().screenWidth()));

    // A press on the strip is the banner's; one above it reaches the game.
    sb::Input& in = w.world->input();
    sb::InputFeed feed(in);
    feed.BeginFrame();
    feed.FeedPointer({sb::PointerPhase::Down, strip->center(), 0, 0});
    feed.FeedPointer({sb::PointerPhase::Up, strip->center(), 0, 0});
    feed.FeedPointer({sb::PointerPhase::Down, {strip->center().x, strip->y - 50}, 0, 0});
    // The overlay's input step is called directly, without a whole frame, so that the events it
    // leaves behind can be examined.
    sb::SystemOverlay::Of(*w.world).OnInputPhase(*w.world);
    // Three events were fed; the press and release on the strip are taken, which leaves the press
    // 50 pixels above it.
    ASSERT_EQ(in.pointerEvents().size(), 1u);
    EXPECT_LT(in.pointerEvents()[0].position.y, strip->y);
}

// A tap, the space key and the back key arrive in the same frame, to show that the ad withholds
// all three from the game while the back key still closes it.
TEST(AdManager, AFullScreenAdTakesEveryTapAndTheBackKeyClosesIt) {
    AdsWorld w;
    GAdManager& m = w.AddManager(0, 1);
    w.Frames(2);
    GTracker::SetDeadCount(1);
    m.ShowInterstitial();
    w.Frames(1);
    ASSERT_TRUE(w.net->fullScreenShown());
    sb::Input& in = w.world->input();
    sb::InputFeed feed(in);
    feed.BeginFrame();
    feed.FeedPointer({sb::PointerPhase::Down, {10, 500}, 0, 0});
    feed.FeedKey(sb::Key::Space, true);
    feed.FeedKey(sb::Key::AndroidBack, true);
    // The release has to be fed as well, since the game's back-key query below is about the key
    // going up.
    feed.FeedKey(sb::Key::AndroidBack, false);
    w.world->Frame(kFrame);
    EXPECT_TRUE(in.pointerEvents().empty());
    EXPECT_EQ(in.keyTaps(), 0);
    EXPECT_FALSE(in.backKeyUp()) << "the game does not see the back key the ad answered";
    EXPECT_FALSE(w.net->fullScreenShown());
    EXPECT_EQ(w.Count("interstitial closed"), 1);
}

TEST(AdManager, InterstitialCloseControlAppearsAfterItsDelay) {
    sb::sdk::AdsConfig config = AdsWorld::Instant();
    config.interstitialCloseDelay = 3;
    AdsWorld w(config);
    GAdManager& m = w.AddManager(0, 1);
    w.Frames(2);
    GTracker::SetDeadCount(1);
    m.ShowInterstitial();
    // Still within the delay of 3 seconds; the 0.6 seconds that follow bring the total to 3.1,
    // just past it.
    w.Seconds(2.5);
    EXPECT_FALSE(w.Click("AdInterstitialClose"));
    w.Seconds(0.6);
    EXPECT_TRUE(w.Click("AdInterstitialClose"));
    EXPECT_FALSE(w.net->fullScreenShown());
}

TEST(AdManager, IsTabletByLongerSideAndDiagonal) {
    struct Case {
        int w, h;
        float dpi;
        bool tablet;
    };
    // Both conditions must hold. 720x1280 measures about 4.6 inches across at 320 dpi and 7.3 at
    // 200, which changes the answer. 480x780 at 20 dpi would be some 46 inches, yet its longer
    // side is too short. A dpi of 0 gives no usable diagonal and counts as no tablet.
    for (const Case c : {Case{2048, 1536, 264, true}, Case{720, 1280, 320, false}, Case{720, 1280, 200, true},
                         Case{480, 780, 20, false}, Case{800, 600, 0, false}})
        EXPECT_EQ(GAdManager::IsTablet(c.w, c.h, c.dpi), c.tablet) << c.w << "x" << c.h << "@" << c.dpi;
}

}  // namespace
