// The mobile ads client the game codes against: a banner, interstitials and the shared rewarded video.
//
// Loading and showing are asynchronous: a call starts the work and returns; the outcome arrives as
// an event. Every event is raised on the main thread from the client's own per-frame work, never
// inside the call that started the work, so handlers may call back into the client. Without an installed SDK
// the unavailable client answers: nothing ever loads and no event is raised.
#pragma once

#include <memory>
#include <string_view>

#include "platform/function.h"

namespace sb {

// Why a load failed, as the client reports it (for logs; the game ignores it).
struct AdError {
    int code = 0;
    std::string_view message;  // valid during the event only
};

// What a rewarded video pays out.
struct AdReward {
    std::string_view type;  // valid during the event only
    double amount = 0;
};

// A banner size in screen pixels.
struct AdSize {
    int width = 0;
    int height = 0;
};

enum class AdPosition { Top, Bottom };

// A banner strip at a fixed edge of the screen, visible from creation (once an ad has loaded) until
// hidden.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void Load() = 0;     // requests an ad (a fresh request with no targeting)
    virtual void Show() = 0;     // shows the strip (the loaded ad, or once one loads)
    virtual void Hide() = 0;     // hides it; it keeps its ad
    virtual void Destroy() = 0;  // removes it for good; no event follows

    Event<> onLoaded;
    Event<const AdError&> onFailedToLoad;
};

// A full-screen ad shown between runs. One object serves one show: request a new one afterwards.
// Destroying the object while it shows lets the showing ad finish; its events are no longer raised.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;  // does nothing unless loaded

    Event<> onLoaded;
    Event<const AdError&> onFailedToLoad;
    Event<> onOpening;
    Event<> onClosed;
    Event<> onLeftApplication;
};

// The client's one rewarded-video object, shared by every caller. After a close it must be loaded
// again. `onRewarded` is raised while the video shows, before `onClosed`, when the viewer earned it.
class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    virtual void Load(std::string_view adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;  // does nothing unless loaded

    Event<> onLoaded;
    Event<const AdError&> onFailedToLoad;
    Event<> onOpening;
    Event<> onStarted;
    Event<const AdReward&> onRewarded;
    Event<> onClosed;
    Event<> onLeftApplication;
};

class Ads {
public:
    virtual ~Ads() = default;
    // Starts the client; `done` runs on the main thread once it is ready (at once when unavailable).
    virtual void Initialize(InplaceFunction<void()> done) = 0;
    // The anchored adaptive banner size for a portrait screen `width` pixels wide.
    virtual AdSize AdaptiveBannerSize(int width) const = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) = 0;
    virtual RewardedVideoAd& rewardedVideo() = 0;
};

// The installed ads client, or the unavailable one when none is installed. Main thread.
Ads& ads();
// Installs `client` (not owned; it must outlive its installation) and returns the one it replaces
// (none for the unavailable default); none restores the default.
Ads* InstallAds(Ads* client);

}  // namespace sb
