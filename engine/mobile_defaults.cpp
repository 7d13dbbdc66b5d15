// Where the game finds its mobile service clients, and the unavailable clients that answer when
// none is installed: the game then runs as on a device without those services (no ads, no
// sign-in, no sharing, no haptics, services reported missing). The simulated SDKs install
// themselves over these.
#include <map>
#include <string>

#include "platform/ads.h"
#include "platform/game_services.h"
#include "platform/haptics.h"
#include "platform/mobile_services.h"
#include "platform/share.h"

namespace sb {

// Names are spelled out by hand, so a new enumerator needs its own case here, or it will be
// reported as UnavailableOther.
const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // An enum can hold a value that none of the cases names, such as one cast from an integer.
    // Without this return the function would run off its end, which is undefined behaviour.
    return "UnavailableOther";
}

namespace {

// ---- ads: nothing ever loads, so no event is ever raised.

class NoBanner final : public BannerView {
public:
    void Load() override {}
    void Show() override {}
    void Hide() override {}
    void Destroy() override {}
};

// IsLoaded stays false, so a caller that checks it before Show takes its "no ad ready" path. A
// caller that shows regardless gets no effect and no callback.
class NoInterstitial final : public InterstitialAd {
public:
    void Load() override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
};

class NoRewardedVideo final : public RewardedVideoAd {
public:
    void Load(std::string_view) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
};

class NoAds final : public Ads {
public:
    void Initialize(InplaceFunction<void()> done) override {
        // The callback runs before Initialize returns, so whatever it touches in the caller must
        // already be set up. The test lets a caller pass an empty function, which must not be
        // called.
        if (done) done();
    }
    // No banner is ever shown, so it takes no room.
    AdSize AdaptiveBannerSize(int width) const override { return {width, 0}; }
    // Returns a real object rather than null, so callers can load, show and destroy the banner
    // without testing the pointer.
    std::unique_ptr<BannerView> CreateBanner(std::string_view, AdSize, AdPosition) override {
        return std::make_unique<NoBanner>();
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view) override {
        return std::make_unique<NoInterstitial>();
    }
    RewardedVideoAd& rewardedVideo() override { return video_; }

private:
    NoRewardedVideo video_;
};

// ---- mobile services: reported missing; the clients accept calls and never deliver anything.

class NoMessaging final : public PushMessaging {
public:
    // Both kinds of subscription draw from one counter, and the increment comes first: a message
    // subscription gets 1, then a token subscription gets 2, and 0 is not handed out at the start.
    // The callback itself is dropped, so Unsubscribe has nothing to release.
    Subscription SubscribeMessageReceived(InplaceFunction<void(const PushMessage&)>) override { return ++last_; }
    Subscription SubscribeTokenReceived(InplaceFunction<void(std::string_view)>) override { return ++last_; }
    void Unsubscribe(Subscription) override {}
    // The request counts as completed and its answer is false, which a caller can tell apart from
    // a request that failed to run.
    void RequestNotificationPermission(InplaceFunction<void(TaskOutcome, bool)> done) override {
        if (done) done(TaskOutcome::Completed, false);
    }

private:
    Subscription last_ = 0;
};

// Holds its defaults, since they are the values in force, but never fetches.
class NoRemoteConfig final : public RemoteConfig {
public:
    // Replaces the whole map, so keys set by an earlier call and absent from this one are gone.
    void SetDefaults(const std::map<std::string, std::string>& defaults) override { defaults_ = defaults; }
    // The failure is recorded before the callback runs, so a callback that reads info() already
    // sees this fetch's status and reason.
    void Fetch(double, InplaceFunction<void(TaskOutcome)> done) override {
        info_.lastFetchStatus = FetchStatus::Failure;
        info_.lastFetchFailureReason = FetchFailureReason::Error;
        if (done) done(TaskOutcome::Faulted);
    }
    FetchInfo info() const override { return info_; }
    bool ActivateFetched() override { return false; }
    // The map compares plain std::string keys, so the view is copied for the lookup. An unknown
    // key gives an empty string, the same answer as a key whose default is empty.
    std::string GetString(std::string_view key) const override {
        const auto it = defaults_.find(std::string(key));
        return it != defaults_.end() ? it->second : std::string();
    }

private:
    std::map<std::string, std::string> defaults_;
    FetchInfo info_;
};

class NoMobileServices final : public MobileServices {
public:
    void CheckDependencies(InplaceFunction<void(TaskOutcome, DependencyStatus)> done) override {
        // The check itself completes; the bad news is in the status. Callers must look at both
        // arguments before they use the services.
        if (done) done(TaskOutcome::Completed, DependencyStatus::UnavailableMissing);
    }
    PushMessaging& messaging() override { return messaging_; }
    RemoteConfig& remoteConfig() override { return remoteConfig_; }

private:
    NoMessaging messaging_;
    NoRemoteConfig remoteConfig_;
};

// ---- game services: never signed in.

class NoGameServices final : public GameServices {
public:
    void Initialize() override {}
    void Authenticate(Result done) override {
        if (done) done(false);
    }
    bool authenticated() const override { return false; }
    void ReportScore(int64_t, std::string_view, Result done) override {
        if (done) done(false);
    }
    void ShowLeaderboardUI() override {}
};

class NoShareSheet final : public ShareSheet {
public:
    void Share(const ShareRequest&, InplaceFunction<void(ShareResult)> done) override {
        if (done) done(ShareResult::Failed);
    }
};

class NoHaptics final : public Haptics {
public:
    void Play(HapticType) override {}
    bool supported() const override { return false; }
};

// A local static is built on first use, so a call made while other globals are still being
// constructed finds a complete object. Each later call returns the same one.
NoAds& DefaultAds() {
    static NoAds d;
    return d;
}
NoMobileServices& DefaultMobileServices() {
    static NoMobileServices d;
    return d;
}
NoGameServices& DefaultGameServices() {
    static NoGameServices d;
    return d;
}
NoShareSheet& DefaultShareSheet() {
    static NoShareSheet d;
    return d;
}
NoHaptics& DefaultHaptics() {
    static NoHaptics d;
    return d;
}

// Null means that the default client answers. These pointers own nothing: whoever installs a
// client keeps it alive until it is replaced.
Ads* g_ads = nullptr;
MobileServices* g_mobileServices = nullptr;
GameServices* g_gameServices = nullptr;
SocialPlatform* g_social = nullptr;
ShareSheet* g_shareSheet = nullptr;
Haptics* g_haptics = nullptr;

// Hands back the old pointer so the caller can put it back or free it. The first install returns
// null, and installing that null later brings the default client back.
template <class T>
T* Replace(T*& slot, T* next) {
    T* previous = slot;
    slot = next;
    return previous;
}

}  // namespace

// The choice is made on each call, so a reference kept across an install goes on naming the
// earlier client.
Ads& ads() { return g_ads ? *g_ads : DefaultAds(); }
Ads* InstallAds(Ads* client) { return Replace(g_ads, client); }

MobileServices& mobileServices() { return g_mobileServices ? *g_mobileServices : DefaultMobileServices(); }
MobileServices* InstallMobileServices(MobileServices* client) { return Replace(g_mobileServices, client); }

GameServices& gameServices() { return g_gameServices ? *g_gameServices : DefaultGameServices(); }
// Installing the client already in place leaves the social platform alone, and so does replacing
// one while a different platform was set. Once cleared, the social platform falls back to the
// default game services, not to the new client, until that client is activated.
GameServices* InstallGameServices(GameServices* client) {
    // The social platform must not keep pointing at a client that may be gone.
    if (client != g_gameServices && g_social != nullptr && g_social == g_gameServices) g_social = nullptr;
    return Replace(g_gameServices, client);
}
void GameServices::Activate() { SetSocialPlatform(this); }

SocialPlatform& socialPlatform() { return g_social ? *g_social : DefaultGameServices(); }
void SetSocialPlatform(SocialPlatform* platform) {
    // The default is stored as null, so "nothing set" has a single form. Passing null therefore
    // has the same effect as passing the default client.
    g_social = (platform == &DefaultGameServices()) ? nullptr : platform;
}

ShareSheet& shareSheet() { return g_shareSheet ? *g_shareSheet : DefaultShareSheet(); }
ShareSheet* InstallShareSheet(ShareSheet* sheet) { return Replace(g_shareSheet, sheet); }

Haptics& haptics() { return g_haptics ? *g_haptics : DefaultHaptics(); }
Haptics* InstallHaptics(Haptics* client) { return Replace(g_haptics, client); }

}  // namespace sb
