// The simulated ads network: banners, interstitials and the shared rewarded video behind the
// platform's ads client, with the fill rate, failure rate and latency of a real network.
//
// Every load is answered, filled or failed (no fill is a failure too), within the configured
// latency; every event is raised on the main thread at a frame boundary, never inside the call
// that caused it. The creatives are the network's own test cards, drawn over the game where a
// phone shows its ads: the banner as a strip at the bottom edge, the interstitial and the rewarded
// video full screen. Their controls are named, so scripted clicks reach them:
//   AdBanner             the banner strip
//   AdInterstitial       the interstitial card; AdInterstitialClose shows after a few seconds
//   AdVideoClose         closes the rewarded video at any time; it pays only once the countdown
//                        has run out
// The back key closes a full-screen ad whenever its close control is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "sdk/frame_pump.h"

namespace sb {
class SystemOverlay;
}

namespace sb::sdk {

struct AdsConfig {
    double fill = 1;                    // chance that a request that did not fail gets an ad
    double fail = 0;                    // chance that a request fails with a network error
    double latency = 0.5;               // seconds: every request is answered within this time
    double videoSeconds = 5;            // length of a rewarded video
    double interstitialCloseDelay = 3;  // seconds before the interstitial's close control shows
    std::string rewardType = "coins";   // what a finished video reports
    double rewardAmount = 1;
    uint64_t seed = 1;
};

// Error codes of a failed load.
constexpr int kAdErrorNetwork = 2;
constexpr int kAdErrorNoFill = 3;

class AdsNetwork final : public Ads, public FrameClient {
public:
    AdsNetwork(World& world, AdsConfig config);
    ~AdsNetwork() override;

    void Initialize(InplaceFunction<void()> done) override;
    AdSize AdaptiveBannerSize(int width) const override;
    std::unique_ptr<BannerView> CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override;
    RewardedVideoAd& rewardedVideo() override;

    AdsConfig& config() { return config_; }
    // One line per request, answer, show, click, close and reward ("video rewarded coins 1"), for
    // traces and tests.
    Event<std::string_view> onTrace;

    // What is on screen now.
    bool bannerShown() const;
    bool fullScreenShown() const;

    void OnFrameBoundary(World& world) override;

    // One banner, interstitial or the video as the network tracks it; outlives the game's object
    // while its ad is on screen.
    struct Record;
    // The game's objects reach their records through this.
    struct Access;

private:
    enum class Due : uint8_t { Answer, Opening, Started, Closed, LeftApplication };
    struct Pending {
        double at;
        uint32_t record;
        uint32_t request;  // answers to a superseded request are dropped
        Due what;
        int error;  // Answer: 0 filled, else the error code
    };
    double Now() const;
    void Request(Record& r);
    void Show(Record& r);
    void Close(Record& r);
    void Queue(Record& r, Due what, double delay = 0, int error = 0);
    void Deliver(Record& r, const Pending& p);
    void Draw(SystemOverlay& o, World& world);
    void DrawBanner(SystemOverlay& o, Record& r, int w, const ScreenRect& safe);
    void DrawInterstitial(SystemOverlay& o, Record& r, int w, int h);
    void DrawVideo(SystemOverlay& o, Record& r, int w, int h);
    void Trace(const Record& r, std::string_view what);
    Record* Find(uint32_t id) const;
    Record& NewRecord(int kind);
    void Collect();

    AdsConfig config_;
    Random random_;
    std::vector<std::unique_ptr<Record>> records_;
    std::vector<Pending> pending_;
    std::vector<Pending> due_;
    uint32_t nextId_ = 0;
    uint32_t showing_ = 0;  // the record of the full-screen ad on screen, 0 for none
    std::unique_ptr<RewardedVideoAd> video_;
    std::string line_;
};

}  // namespace sb::sdk
