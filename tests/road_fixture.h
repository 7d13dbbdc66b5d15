// The game scene with its screens, driven frame by frame like a player would: taps on the play
// area, clicks on named buttons, the back key. A fake ads client answers at frame boundaries and
// lets the test decide how each rewarded video ends. Every change of screen or popup is written
// to a trail ("Menu", "Game", "+Pause", "-Pause", ...).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "content/content.h"
#include "engine/input_feed.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "screens/GStateManager.h"
#include "screens/GTracker.h"

namespace roadtest {

class FakeAds : public sb::Ads {
public:
    struct Banner : sb::BannerView {
        FakeAds* owner = nullptr;
        void Load() override {}
        void Show() override { ++owner->bannerShows; }
        void Hide() override {}
        void Destroy() override {}
    };
    struct Interstitial : sb::InterstitialAd {
        FakeAds* owner = nullptr;
        bool loaded = false;
        void Load() override { loaded = owner->fill; }
        bool IsLoaded() const override { return loaded; }
        void Show() override {
            if (!loaded) return;
            loaded = false;
            owner->interstitialDeadCounts.push_back(GTracker::deadCount());
        }
    };
    struct Video : sb::RewardedVideoAd {
        FakeAds* owner = nullptr;
        bool loaded = false;
        bool showing = false;
        int shows = 0;
        void Load(std::string_view) override { loaded = owner->fill; }
        bool IsLoaded() const override { return loaded; }
        void Show() override {
            if (!loaded) return;
            loaded = false;
            showing = true;
            ++shows;
        }
        // Ends the video on show: with the reward (watched to the end) or without (closed early).
        void Finish(bool rewarded) {
            if (!showing) return;
            showing = false;
            if (rewarded) onRewarded.Raise(sb::AdReward{"coins", 2.9});
            onClosed.Raise();
        }
    };

    bool fill = true;
    // When set, a video on show ends by itself after this many frames, with `autoReward`.
    int autoFinishFrames = -1;
    bool autoReward = true;
    int bannerShows = 0;
    std::vector<int> interstitialDeadCounts;  // the dead count at each interstitial shown
    Video video;

    FakeAds() { video.owner = this; }
    void Initialize(sb::InplaceFunction<void()> done) override { done(); }
    sb::AdSize AdaptiveBannerSize(int width) const override { return {width, 50}; }
    std::unique_ptr<sb::BannerView> CreateBanner(std::string_view, sb::AdSize, sb::AdPosition) override {
        auto b = std::make_unique<Banner>();
        b->owner = this;
        return b;
    }
    std::unique_ptr<sb::InterstitialAd> CreateInterstitial(std::string_view) override {
        auto i = std::make_unique<Interstitial>();
        i->owner = this;
        return i;
    }
    sb::RewardedVideoAd& rewardedVideo() override { return video; }

    // The client's own per-frame work.
    void Pump() {
        if (!video.showing || autoFinishFrames < 0) return;
        if (++shownFrames_ >= autoFinishFrames) {
            shownFrames_ = 0;
            video.Finish(autoReward);
        }
    }

private:
    int shownFrames_ = 0;
};

struct RoadWorld : ::testing::Test {
    FakeAds ads;
    std::unique_ptr<sb::World> world;
    GStateManager* screens = nullptr;
    GameManager* gm = nullptr;
    std::vector<std::string> trail;

    static sb::ApplicationInfo Info() {
        sb::ApplicationInfo info;
        info.screenWidth = 540;
        info.screenHeight = 960;
        return info;
    }

    RoadWorld() {
        sb::Log::SetQuiet(true);
        GTracker::reachEndscreen = false;
        GTracker::canContinue = true;
        sb::InstallAds(&ads);
        world = std::make_unique<sb::World>(Info(), 3);
        sb::content::Register(*world);
    }
    ~RoadWorld() override {
        world.reset();
        sb::InstallAds(nullptr);
        sb::Log::SetQuiet(false);
    }

    // Loads the game scene (after the test set up the stored preferences) and runs its first frame.
    void Start() {
        ASSERT_TRUE(world->LoadScene("Game"));
        Frame();
        screens = world->FindObjectOfType<GStateManager>();
        gm = GameManager::instance();
        ASSERT_NE(screens, nullptr);
        ASSERT_NE(gm, nullptr);
    }

    template <class Feed>
    void Step(Feed&& feed) {
        ads.Pump();
        sb::InputFeed in(world->input());
        in.BeginFrame();
        feed(in);
        world->Frame(1.0 / 60);
        Note();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) Step([](sb::InputFeed&) {});
    }
    void Tap() {
        Step([this](sb::InputFeed& in) {
            in.FeedTap({static_cast<float>(world->app().screenWidth()) * 0.5f,
                        static_cast<float>(world->app().screenHeight()) * 0.6f});
        });
    }
    void Back() {
        Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Escape, true); });
        Step([](sb::InputFeed& in) { in.FeedKey(sb::Key::Escape, false); });
    }
    // A press and release on the named button; false when it is not on show.
    bool Click(const char* name) {
        const sb::RectTransform* target = sb::InputScript::FindClickTarget(*world, name);
        if (!target) return false;
        const sb::Vector2 at = target->screenRect().center();
        Step([at](sb::InputFeed& in) { in.FeedTap(at); });
        return true;
    }
    std::string Current() const { return screens->current(); }
    std::string Popup() const { return screens->currentPopup() ? screens->currentPopup()->gameObject().name() : ""; }
    // Runs frames until `done` holds and the manager is idle; false after `limit` frames.
    template <class Done>
    bool Until(Done&& done, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done() && !screens->isBusy()) return true;
            Frame();
        }
        return false;
    }
    bool UntilScreen(const std::string& name, int limit = 3000) {
        return Until([&] { return Current() == name; }, limit);
    }
    bool Idle() {
        return Until([] { return true; }, 600);
    }

private:
    void Note() {
        if (!screens) return;
        const std::string cur = Current(), pop = Popup();
        if (cur != lastScreen_) trail.push_back(cur);
        if (pop != lastPopup_) trail.push_back(pop.empty() ? "-" + lastPopup_ : "+" + pop);
        lastScreen_ = cur;
        lastPopup_ = pop;
    }
    std::string lastScreen_ = "Menu";
    std::string lastPopup_;
};

}  // namespace roadtest
