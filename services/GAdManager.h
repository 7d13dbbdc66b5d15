// The ads: one banner, one interstitial and the shared rewarded video kept ready; the banner on
// the menu's first entry, interstitials after ended runs paced by two counters, and rewarded videos
// for the continue offer and free gems, telling the caller whether the reward was earned.
// Names of fields and operations are the game's design; keep them.
// Names fixed by the game's design (keep them letter for letter): GAdManager, m_Banner, m_Interstitial, m_Video,
// m_iOSBanner, m_iOSInterstitial, m_iOSVideo, m_ShowInterstitialAfterPlayerDie, ShowInterstitial,
// m_ShowInterstitialEveryPlayerDie, InitializeBanner, InitializeVideo, RequestInterstitial, RequestRewardedVideo,
// InitializeCounter, ShowBanner, HideBanner, IsVideoReady, ShowVideo, IsTablet, HandleRewardBasedVideoLoaded,
// HandleRewardBasedVideoFailedToLoad, HandleRewardBasedVideoOpened, HandleRewardBasedVideoStarted,
// HandleRewardBasedVideoClosed, HandleRewardBasedVideoRewarded, HandleRewardBasedVideoLeftApplication,
// m_InterstitialCounter, m_RewardReceived, m_BannerView, m_InterstitialView, m_RewardBasedVideo, m_RewardType,
// m_RewardAmount, m_VideoFail, m_VideoSuccess.
#pragma once

#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/function.h"
#include "run/MonoSingleton.h"

class GAdManager : public MonoSingleton<GAdManager> {
public:
    using VideoSuccess = sb::InplaceFunction<void(const std::string&, int)>;
    using VideoFail = sb::InplaceFunction<void()>;

    // Editor settings.
    std::string m_Banner;
    std::string m_Interstitial;
    std::string m_Video;
    std::string m_iOSBanner;  // the iOS identifiers are not read on this platform
    std::string m_iOSInterstitial;
    std::string m_iOSVideo;
    int m_ShowInterstitialAfterPlayerDie = 3;  // no interstitial while the dead count is at or below it
    int m_ShowInterstitialEveryPlayerDie = 2;  // then one every this many eligible requests

    // Ended runs before the first interstitial (-1: from the first), then one every so many.
    static constexpr sb::FieldList<GAdManager, 2> kFields{
        "GAdManager",
        {{sb::Field<GAdManager>::Int("showInterstitialAfterPlayerDie", &GAdManager::m_ShowInterstitialAfterPlayerDie,
                                     -1, 1000000),
          sb::Field<GAdManager>::Int("showInterstitialEveryPlayerDie", &GAdManager::m_ShowInterstitialEveryPlayerDie, 1,
                                     1000000)}}};

    void InitializeBanner();
    void InitializeVideo();
    void RequestInterstitial();
    void RequestRewardedVideo();
    void InitializeCounter();
    void ShowBanner();
    void HideBanner();
    void ShowInterstitial();
    bool IsVideoReady() const;
    // Shows the rewarded video; when it closes, exactly one of the two actions runs: success with
    // the reward's type and amount if a reward came while it showed, otherwise fail.
    void ShowVideo(VideoSuccess success, VideoFail fail);
    bool IsTablet() const;
    // The screen-size rule: the longer side at least 800 pixels and a diagonal of 6.5 inches.
    static bool IsTablet(int width, int height, float dpi);

    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const sb::AdError& e);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoRewarded(const sb::AdReward& reward);
    void HandleRewardBasedVideoLeftApplication();

    // Read-outs for tests and traces.
    int interstitialCounter() const { return m_InterstitialCounter; }
    bool rewardReceived() const { return m_RewardReceived; }

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    std::unique_ptr<sb::BannerView> m_BannerView;
    std::unique_ptr<sb::InterstitialAd> m_InterstitialView;
    sb::RewardedVideoAd* m_RewardBasedVideo = nullptr;
    int m_InterstitialCounter = 0;
    std::string m_RewardType;
    int m_RewardAmount = 0;
    bool m_RewardReceived = false;
    VideoFail m_VideoFail;
    VideoSuccess m_VideoSuccess;

    sb::Event<>::Token m_Tokens[7] = {};
};
