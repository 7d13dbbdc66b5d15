/*
 * Prepares all three ad kinds at creation, so that later calls only have to show what is loaded.
 * Each interstitial is a new object, requested as soon as the last one is shown, while the
 * rewarded video is one shared object that is loaded again after each close. ShowVideo stores the
 * caller's two actions; the rewarded handler then sets a flag, and the closed handler reads it to
 * choose between them, so the reward has to arrive before the close.
 */
#include "services/GAdManager.h"

#include <algorithm>
#include <cmath>

#include "screens/GTracker.h"

void GAdManager::OnCreated() {
    InitializeCounter();
    InitializeBanner();
    InitializeVideo();
    RequestInterstitial();
}

void GAdManager::OnDestroyed() {
    // The shared video outlives this component: its handlers must not.
    if (!m_RewardBasedVideo) return;
    sb::RewardedVideoAd& v = *m_RewardBasedVideo;
    v.onLoaded.Remove(m_Tokens[0]);
    v.onFailedToLoad.Remove(m_Tokens[1]);
    v.onOpening.Remove(m_Tokens[2]);
    v.onStarted.Remove(m_Tokens[3]);
    v.onRewarded.Remove(m_Tokens[4]);
    v.onClosed.Remove(m_Tokens[5]);
    v.onLeftApplication.Remove(m_Tokens[6]);
    m_RewardBasedVideo = nullptr;
}

// Starting one short of the interval lets the first eligible request show an ad. With an interval
// of 2 the counter starts at 1, reaches 2 and shows, then restarts from 0, so the next ad comes
// two requests later.
void GAdManager::InitializeCounter() { m_InterstitialCounter = m_ShowInterstitialEveryPlayerDie - 1; }

void GAdManager::InitializeBanner() {
    sb::Ads& ads = sb::ads();
    m_BannerView = ads.CreateBanner(m_Banner, ads.AdaptiveBannerSize(sb::Screen::width()), sb::AdPosition::Bottom);
    m_BannerView->Load();
    m_BannerView->Hide();
}

void GAdManager::InitializeVideo() {
    m_RewardBasedVideo = &sb::ads().rewardedVideo();
    sb::RewardedVideoAd& v = *m_RewardBasedVideo;
    // Each slot number must stay paired with the same event in OnDestroyed, which removes the
    // handlers by these tokens.
    m_Tokens[0] = v.onLoaded.Add([this] { HandleRewardBasedVideoLoaded(); });
    m_Tokens[1] = v.onFailedToLoad.Add([this](const sb::AdError& e) { HandleRewardBasedVideoFailedToLoad(e); });
    m_Tokens[2] = v.onOpening.Add([this] { HandleRewardBasedVideoOpened(); });
    m_Tokens[3] = v.onStarted.Add([this] { HandleRewardBasedVideoStarted(); });
    m_Tokens[4] = v.onRewarded.Add([this](const sb::AdReward& r) { HandleRewardBasedVideoRewarded(r); });
    m_Tokens[5] = v.onClosed.Add([this] { HandleRewardBasedVideoClosed(); });
    m_Tokens[6] = v.onLeftApplication.Add([this] { HandleRewardBasedVideoLeftApplication(); });
    // The load starts after the handlers are attached, so its result cannot arrive unheard.
    RequestRewardedVideo();
}

void GAdManager::RequestInterstitial() {
    m_InterstitialView = sb::ads().CreateInterstitial(m_Interstitial);
    m_InterstitialView->Load();
}

void GAdManager::RequestRewardedVideo() {
    if (m_RewardBasedVideo) m_RewardBasedVideo->Load(m_Video);
}

void GAdManager::ShowBanner() {
    if (m_BannerView) m_BannerView->Show();
}

void GAdManager::HideBanner() {
    if (m_BannerView) m_BannerView->Hide();
}

void GAdManager::ShowInterstitial() {
    // A request made while no ad is loaded leaves before the counter moves, so it does not use up
    // a turn.
    if (!m_InterstitialView || !m_InterstitialView->IsLoaded()) return;
    // With the default of 3, requests begin to count at a dead count of 4.
    if (GTracker::deadCount() <= m_ShowInterstitialAfterPlayerDie) return;
    m_InterstitialCounter += 1;
    if (m_InterstitialCounter == m_ShowInterstitialEveryPlayerDie) {
        m_InterstitialCounter = 0;
        m_InterstitialView->Show();
        // The one showing finishes on its own; the next is a new object.
        RequestInterstitial();
    }
}

bool GAdManager::IsVideoReady() const { return m_RewardBasedVideo && m_RewardBasedVideo->IsLoaded(); }

void GAdManager::ShowVideo(VideoSuccess success, VideoFail fail) {
    // Cleared before each showing, so that a reward from an earlier video cannot count for this
    // one.
    m_RewardReceived = false;
    m_VideoFail = std::move(fail);
    m_VideoSuccess = std::move(success);
    if (m_RewardBasedVideo) m_RewardBasedVideo->Show();
}

bool GAdManager::IsTablet() const { return IsTablet(sb::Screen::width(), sb::Screen::height(), sb::Screen::dpi()); }

bool GAdManager::IsTablet(int width, int height, float dpi) {
    if (std::max(width, height) < 800) return false;
    // Written as a negated test so that a NaN density is rejected along with zero and negative
    // ones, before the divisions below.
    if (!(dpi > 0)) return false;
    const double w = width / static_cast<double>(dpi), h = height / static_cast<double>(dpi);
    // 2048 by 1536 at 264 dpi gives about 9.7 inches and passes; 1920 by 1080 at 400 dpi gives
    // about 5.5 and does not.
    return std::sqrt(w * w + h * h) >= 6.5;
}

void GAdManager::HandleRewardBasedVideoLoaded() {}
void GAdManager::HandleRewardBasedVideoOpened() {}
void GAdManager::HandleRewardBasedVideoStarted() {}
void GAdManager::HandleRewardBasedVideoLeftApplication() {}

void GAdManager::HandleRewardBasedVideoFailedToLoad(const sb::AdError&) {
    // The actions are kept: a failed load after a close calls the last fail action again.
    if (m_VideoFail) m_VideoFail();
}

void GAdManager::HandleRewardBasedVideoRewarded(const sb::AdReward& reward) {
    m_RewardReceived = true;
    m_RewardType.assign(reward.type);
    // The fraction is dropped, so 10.9 is reported as 10.
    m_RewardAmount = static_cast<int>(std::trunc(reward.amount));
}

void GAdManager::HandleRewardBasedVideoClosed() {
    RequestRewardedVideo();
    if (m_RewardReceived) {
        if (m_VideoSuccess) m_VideoSuccess(m_RewardType, m_RewardAmount);
    } else if (m_VideoFail) {
        m_VideoFail();
    }
}
