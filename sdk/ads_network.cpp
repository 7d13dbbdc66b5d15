/*
 * Simulates an ads client: each load gets a drawn outcome after a delay, and the ads appear as
 * test cards. The objects handed to the game keep just a link to a Record, where load state, show
 * time and reward flag live. Load and Show change the record at once and queue what the game is to
 * hear; OnFrameBoundary later delivers the queue, pays a finished video and draws. Queue entries
 * and click handlers look a record up by id, so a dropped one is skipped.
 */
#include "sdk/ads_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/system_overlay.h"

namespace sb::sdk {

namespace {

enum Kind : int { kBanner, kInterstitial, kVideo };
// A load goes from Loading to Loaded or Failed. A full-screen ad then passes through Showing to
// Closed and needs a new load; a banner stays Loaded while on screen.
enum class State : uint8_t { Idle, Loading, Loaded, Failed, Showing, Closed };

const char* KindName(int k) { return k == kBanner ? "banner" : k == kInterstitial ? "interstitial" : "video"; }

// The test cards' colours: loud enough that nobody takes them for the game.
constexpr Color kTag{0.98f, 0.8f, 0.1f, 1};
constexpr Color kTagInk{0.1f, 0.08f, 0.02f, 1};
constexpr Color kCard{0.12f, 0.13f, 0.2f, 1};
constexpr Color kInk{0.97f, 0.97f, 1, 1};
constexpr Color kDim{0.66f, 0.68f, 0.78f, 1};
constexpr Color kShade{0.03f, 0.03f, 0.07f, 0.94f};
constexpr Color kButton{0.26f, 0.55f, 0.95f, 1};
constexpr Color kBar{0.3f, 0.85f, 0.45f, 1};
constexpr Color kTrack{0.25f, 0.26f, 0.34f, 1};
constexpr const char* kCloseIcon = "\xef\x80\x8d";  // U+F00D, a cross

}  // namespace

struct AdsNetwork::Record {
    int kind = kBanner;
    uint32_t id = 0;
    std::string unit;
    State state = State::Idle;
    uint32_t request = 0;
    // Banner
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    bool wanted = true;  // a banner shows once loaded, until hidden
    // Full-screen ads
    double shownAt = 0;
    bool rewarded = false;
    // The game's object; none once it is gone (its ad may still be on screen).
    BannerView* banner = nullptr;
    InterstitialAd* interstitial = nullptr;
    RewardedVideoAd* video = nullptr;
    bool owned() const { return banner || interstitial || video; }
};

struct AdsNetwork::Access {
    static void Load(AdsNetwork& n, Record& r) { n.Request(r); }
    static void Show(AdsNetwork& n, Record& r) { n.Show(r); }
    static void Trace(AdsNetwork& n, Record& r, std::string_view what) { n.Trace(r, what); }
};

namespace {

class SimBanner final : public BannerView {
public:
    SimBanner(AdsNetwork& n, AdsNetwork::Record& r) : net_(n), r_(&r) {}
    ~SimBanner() override { Destroy(); }
    void Load() override {
        if (r_) AdsNetwork::Access::Load(net_, *r_);
    }
    void Show() override { Want(true); }
    void Hide() override { Want(false); }
    void Destroy() override;

private:
    void Want(bool on);
    AdsNetwork& net_;
    AdsNetwork::Record* r_;
};

class SimInterstitial final : public InterstitialAd {
public:
    SimInterstitial(AdsNetwork& n, AdsNetwork::Record& r) : net_(n), r_(r) {}
    ~SimInterstitial() override;
    void Load() override { AdsNetwork::Access::Load(net_, r_); }
    bool IsLoaded() const override;
    void Show() override { AdsNetwork::Access::Show(net_, r_); }

private:
    AdsNetwork& net_;
    AdsNetwork::Record& r_;
};

class SimVideo final : public RewardedVideoAd {
public:
    SimVideo(AdsNetwork& n, AdsNetwork::Record& r) : net_(n), r_(r) {}
    ~SimVideo() override;
    void Load(std::string_view adUnitId) override;
    bool IsLoaded() const override;
    void Show() override { AdsNetwork::Access::Show(net_, r_); }

private:
    AdsNetwork& net_;
    AdsNetwork::Record& r_;
};

}  // namespace

// The records stay owned by the network; the objects only point at them.
void SimBanner::Destroy() {
    // A second call, such as the destructor's after an explicit Destroy, finds no record and does
    // nothing.
    if (!r_) return;
    AdsNetwork::Access::Trace(net_, *r_, "destroyed");
    // Without an owner the record goes at the next Collect, so r_ must be cleared as well. Closed
    // makes Deliver drop an answer still on its way.
    r_->banner = nullptr;
    r_->state = State::Closed;
    r_ = nullptr;
}
// Showing and hiding only flip a flag that Draw reads, so a banner hidden while loading stays
// hidden when its ad arrives.
void SimBanner::Want(bool on) {
    if (!r_ || r_->wanted == on) return;
    r_->wanted = on;
    AdsNetwork::Access::Trace(net_, *r_, on ? "show" : "hide");
}
// An ad on screen outlives its object: Collect spares the record named by showing_, and Deliver
// skips the events of a null object.
SimInterstitial::~SimInterstitial() { r_.interstitial = nullptr; }
bool SimInterstitial::IsLoaded() const { return r_.state == State::Loaded; }
SimVideo::~SimVideo() { r_.video = nullptr; }
void SimVideo::Load(std::string_view adUnitId) {
    // A new request would replace Showing with Loading, after which Close would return early and
    // leave showing_ set.
    if (r_.state == State::Showing) {
        AdsNetwork::Access::Trace(net_, r_, "load ignored while showing");
        return;
    }
    r_.unit.assign(adUnitId);
    AdsNetwork::Access::Load(net_, r_);
}
bool SimVideo::IsLoaded() const { return r_.state == State::Loaded; }

// random_ takes its seed from config_, as the parameter has been moved from; config_ must
// therefore stay declared before random_.
AdsNetwork::AdsNetwork(World& world, AdsConfig config) : config_(std::move(config)), random_(config_.seed) {
    AttachTo(world);
}

AdsNetwork::~AdsNetwork() {
    // The video's destructor writes to its record, so it must run while records_ still exists.
    video_.reset();
    if (&ads() == this) InstallAds(nullptr);
}

// Unscaled time keeps answers, countdowns and rewards running while the game is frozen with a
// timeScale of 0.
double AdsNetwork::Now() const {
    const World* w = world();
    return w ? w->time().unscaledTime : 0;
}

AdsNetwork::Record& AdsNetwork::NewRecord(int kind) {
    auto r = std::make_unique<Record>();
    r->kind = kind;
    // Ids start at 1, which leaves 0 to mean no ad in showing_ and makes Find(0) return null.
    r->id = ++nextId_;
    records_.push_back(std::move(r));
    return *records_.back();
}

AdsNetwork::Record* AdsNetwork::Find(uint32_t id) const {
    for (const auto& r : records_)
        if (r->id == id) return r.get();
    return nullptr;
}

void AdsNetwork::Initialize(InplaceFunction<void()> done) {
    if (done) done();
}

AdSize AdsNetwork::AdaptiveBannerSize(int width) const {
    // About the height a phone's anchored adaptive banner takes in portrait.
    return {width, std::max(32, static_cast<int>(std::lround(width * 0.15)))};
}

std::unique_ptr<BannerView> AdsNetwork::CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) {
    // This must come before NewRecord: the new record has no owner until the object is linked
    // below, so Collect would erase it.
    Collect();
    Record& r = NewRecord(kBanner);
    r.unit.assign(adUnitId);
    r.size = size;
    r.position = position;
    auto view = std::make_unique<SimBanner>(*this, r);
    r.banner = view.get();
    return view;
}

std::unique_ptr<InterstitialAd> AdsNetwork::CreateInterstitial(std::string_view adUnitId) {
    Collect();
    Record& r = NewRecord(kInterstitial);
    r.unit.assign(adUnitId);
    auto ad = std::make_unique<SimInterstitial>(*this, r);
    r.interstitial = ad.get();
    return ad;
}

// Created at the first call and then shared; its record has an owner until the network is
// destroyed.
RewardedVideoAd& AdsNetwork::rewardedVideo() {
    if (!video_) {
        Record& r = NewRecord(kVideo);
        video_ = std::make_unique<SimVideo>(*this, r);
        r.video = video_.get();
    }
    return *video_;
}

// Records of objects the game dropped go once nothing of theirs is on screen.
void AdsNetwork::Collect() {
    records_.erase(
        std::remove_if(records_.begin(), records_.end(),
                       [this](const std::unique_ptr<Record>& r) { return !r->owned() && r->id != showing_; }),
        records_.end());
}

void AdsNetwork::Trace(const Record& r, std::string_view what) {
    // No text is built here while nobody listens. Listeners get a view of line_, which the next
    // Trace overwrites, so text to be kept must be copied.
    if (!onTrace.HasListeners()) return;
    line_.assign(KindName(r.kind));
    line_ += ' ';
    line_.append(what);
    onTrace.Raise(line_);
}

void AdsNetwork::Queue(Record& r, Due what, double delay, int error) {
    pending_.push_back({Now() + delay, r.id, r.request, what, error});
}

// Loading again throws away an ad that was ready, and takes a loaded banner off the screen until a
// new ad arrives.
void AdsNetwork::Request(Record& r) {
    r.state = State::Loading;
    ++r.request;
    // The outcome is drawn now and told within the latency: a fill, a network error, or no fill.
    const double fail = std::clamp(config_.fail, 0.0, 1.0), fill = std::clamp(config_.fill, 0.0, 1.0);
    // The fill chance applies to what did not fail: with fail 0.1 and fill 0.8, about 10% end in a
    // network error, 18% in no fill and 72% in an ad. A fill of 1 skips the second draw, which
    // also shifts the random numbers later requests get.
    int error = 0;
    if (random_.Value() < fail)
        error = kAdErrorNetwork;
    else if (fill < 1 && random_.Value() >= fill)
        error = kAdErrorNoFill;
    const double latency = std::max(config_.latency, 0.0);
    const double delay = latency * (0.5 + 0.5 * random_.Value());
    Trace(r, "request");
    Queue(r, Due::Answer, delay, error);
}

// Succeeds for a loaded ad while no other full-screen ad is up; otherwise it changes nothing but
// the trace, and no event tells the game.
void AdsNetwork::Show(Record& r) {
    if (r.state != State::Loaded || showing_ != 0) {
        Trace(r, "show ignored");
        return;
    }
    r.state = State::Showing;
    r.shownAt = Now();
    r.rewarded = false;
    showing_ = r.id;
    Trace(r, "show");
    // Both fall due at the same time, and the stable sort keeps opening ahead of started.
    Queue(r, Due::Opening);
    if (r.kind == kVideo) Queue(r, Due::Started);
}

// Frees the screen at once, while onClosed waits for a frame boundary. The game gets the same
// onClosed for a video closed early; the difference is that no onRewarded came before it.
void AdsNetwork::Close(Record& r) {
    if (r.state != State::Showing) return;
    r.state = State::Closed;
    showing_ = 0;
    Trace(r, r.kind == kVideo && !r.rewarded ? "closed early" : "closed");
    Queue(r, Due::Closed);
}

void AdsNetwork::Deliver(Record& r, const Pending& p) {
    switch (p.what) {
        case Due::Answer: {
            // Two quick loads leave two answers pending: the first carries request 1 while the
            // record is at 2, and is dropped. An answer for a destroyed banner stops at the state
            // test.
            if (r.state != State::Loading || p.request != r.request) return;  // superseded
            if (p.error == 0) {
                // The state changes before the event, so a handler sees IsLoaded true and may call
                // Show right away.
                r.state = State::Loaded;
                Trace(r, "loaded");
                if (r.banner) r.banner->onLoaded.Raise();
                if (r.interstitial) r.interstitial->onLoaded.Raise();
                if (r.video) r.video->onLoaded.Raise();
            } else {
                r.state = State::Failed;
                const AdError e{p.error, p.error == kAdErrorNoFill ? "no fill" : "network error"};
                Trace(r, p.error == kAdErrorNoFill ? "failed no fill" : "failed network error");
                if (r.banner) r.banner->onFailedToLoad.Raise(e);
                if (r.interstitial) r.interstitial->onFailedToLoad.Raise(e);
                if (r.video) r.video->onFailedToLoad.Raise(e);
            }
            return;
        }
        case Due::Opening:
            if (r.interstitial) r.interstitial->onOpening.Raise();
            if (r.video) r.video->onOpening.Raise();
            return;
        case Due::Started:
            if (r.video) r.video->onStarted.Raise();
            return;
        case Due::Closed:
            if (r.interstitial) r.interstitial->onClosed.Raise();
            if (r.video) r.video->onClosed.Raise();
            return;
        case Due::LeftApplication:
            if (r.interstitial) r.interstitial->onLeftApplication.Raise();
            if (r.video) r.video->onLeftApplication.Raise();
            return;
    }
}

bool AdsNetwork::bannerShown() const {
    for (const auto& r : records_)
        if (r->kind == kBanner && r->banner && r->wanted && r->state == State::Loaded) return true;
    return false;
}

bool AdsNetwork::fullScreenShown() const { return showing_ != 0; }

void AdsNetwork::OnFrameBoundary(World& world) {
    const double now = Now();
    // What became due, in the order it fell due; what the handlers start waits for a later frame.
    due_.clear();
    // Due entries move to due_ and the rest close up in place, keeping their order. Handlers can
    // then add to pending_ without disturbing the loop over due_.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].at <= now)
            due_.push_back(pending_[i]);
        else
            pending_[keep++] = pending_[i];
    pending_.resize(keep);
    // Answers due at 0.27 and 0.31 seconds that fall in one frame are delivered in that order;
    // entries with equal times keep the order they were queued in.
    std::stable_sort(due_.begin(), due_.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
    for (const Pending& p : due_)
        if (Record* r = Find(p.record)) Deliver(*r, p);

    // A video that ran to its end pays while it is still on screen, before its close.
    if (Record* r = Find(showing_);
        r && r->kind == kVideo && !r->rewarded && now - r->shownAt >= config_.videoSeconds) {
        // Set before the event, so one show pays once. With 5 seconds, a video shown at 12.0 pays
        // at the first boundary from 17.0 on; one closed earlier has already cleared showing_ and
        // is not found.
        r->rewarded = true;
        char amount[32];
        std::snprintf(amount, sizeof amount, "%g", config_.rewardAmount);
        Trace(*r, "rewarded " + config_.rewardType + " " + amount);
        if (r->video) r->video->onRewarded.Raise(AdReward{config_.rewardType, config_.rewardAmount});
    }
    Draw(SystemOverlay::Of(world), world);
}

// ---------------------------------------------------------------------------------------------
// The test cards

namespace {

void Tag(SystemOverlay& o, float x, float y, float s) {
    o.Rect({x, y, 86 * s, 26 * s}, kTag, 6 * s);
    o.Label({x, y, 86 * s, 26 * s}, "TEST AD", 15 * s, kTagInk, TextAnchor::MiddleCenter, UiFont::Display);
}

}  // namespace

void AdsNetwork::Draw(SystemOverlay& o, World& world) {
    const int w = world.app().screenWidth(), h = world.app().screenHeight();
    for (const auto& r : records_)
        if (r->kind == kBanner && r->banner && r->wanted && r->state == State::Loaded)
            DrawBanner(o, *r, w, SafeAreaOf(world));
    if (Record* r = Find(showing_)) {
        if (r->kind == kInterstitial)
            DrawInterstitial(o, *r, w, h);
        else
            DrawVideo(o, *r, w, h);
    }
}

void AdsNetwork::DrawBanner(SystemOverlay& o, Record& r, int w, const ScreenRect& safe) {
    // The strip sits at the edge of the safe area, clear of a notch or a home indicator, centred
    // in its width.
    const float s = static_cast<float>(w) / 540.0f;
    // A height of 0 or less falls back to the adaptive one for the screen width, and a width of 0
    // or less to the whole safe area's width, which also caps larger widths.
    const float bh = static_cast<float>(r.size.height > 0 ? r.size.height : AdaptiveBannerSize(w).height);
    const float bw = static_cast<float>(r.size.width > 0 ? std::min(r.size.width, safe.width) : safe.width);
    const float x = static_cast<float>(safe.x) + (static_cast<float>(safe.width) - bw) * 0.5f;
    const float y =
        r.position == AdPosition::Bottom ? static_cast<float>(safe.y + safe.height) - bh : static_cast<float>(safe.y);
    const UiRect strip{x, y, bw, bh};
    o.Rect(strip, kCard);
    o.Rect({x, r.position == AdPosition::Bottom ? y : y + bh - 2 * s, bw, 2 * s}, kTag);
    Tag(o, x + 12 * s, y + (bh - 26 * s) * 0.5f, s);
    o.Label({x + 110 * s, y + bh * 0.12f, bw - 120 * s, bh * 0.46f}, "Test banner ad", 24 * s, kInk,
            TextAnchor::MiddleLeft, UiFont::Display);
    o.Label({x + 110 * s, y + bh * 0.54f, bw - 120 * s, bh * 0.34f}, "Simulated ads network: no real ad here", 15 * s,
            kDim, TextAnchor::MiddleLeft);
    // The handler may run after the record is gone, so it keeps the id and not the reference.
    const uint32_t id = r.id;
    o.Control("AdBanner", strip, [this, id] {
        if (Record* b = Find(id)) Trace(*b, "clicked");
    });
}

void AdsNetwork::DrawInterstitial(SystemOverlay& o, Record& r, int w, int h) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), s = fw / 540.0f;
    const double elapsed = Now() - r.shownAt;
    const bool closable = elapsed >= config_.interstitialCloseDelay;
    const uint32_t id = r.id;
    o.SetModal([this, id, closable] {
        if (Record* a = Find(id); a && closable) Close(*a);
    });
    o.Rect({0, 0, fw, fh}, kShade);
    const UiRect card{fw * 0.08f, fh * 0.16f, fw * 0.84f, fh * 0.64f};
    o.Rect(card, kCard, 18 * s);
    o.Control("AdInterstitial", card, [this, id] {
        if (Record* a = Find(id); a && a->state == State::Showing) {
            Trace(*a, "clicked");
            // The click leaves the ad open: onLeftApplication follows at a frame boundary, and the
            // ad still has to be closed.
            Queue(*a, Due::LeftApplication);
        }
    });
    // A creative of coloured bands, so the card reads as a picture and not as the game.
    const Color bands[] = {{0.93f, 0.33f, 0.35f, 1}, {0.98f, 0.62f, 0.2f, 1}, {0.35f, 0.75f, 0.95f, 1}};
    for (int i = 0; i < 3; ++i)
        o.Rect({card.x + 24 * s, card.y + card.height * (0.18f + 0.12f * i), card.width - 48 * s, card.height * 0.09f},
               bands[i], 10 * s);
    Tag(o, card.x + 20 * s, card.y + 20 * s, s);
    o.Label({card.x, card.y + card.height * 0.58f, card.width, 60 * s}, "Interstitial test ad", 40 * s, kInk,
            TextAnchor::MiddleCenter, UiFont::Display);
    o.Label({card.x, card.y + card.height * 0.58f + 62 * s, card.width, 40 * s},
            "A simulated full-screen ad between runs", 19 * s, kDim);
    const UiRect close{fw - 76 * s, 24 * s, 56 * s, 56 * s};
    if (closable) {
        o.Rect(close, kButton, 28 * s);
        o.Label(close, kCloseIcon, 28 * s, kInk, TextAnchor::MiddleCenter, UiFont::Icon);
        o.Control("AdInterstitialClose", close, [this, id] {
            if (Record* a = Find(id)) Close(*a);
        });
    } else {
        char text[32];
        // Rounded up: with a delay of 3, 0.4 seconds in reads 3 and 2.5 seconds in reads 1. It
        // never reads 0, as the close control takes over first.
        std::snprintf(text, sizeof text, "Close in %d",
                      static_cast<int>(std::ceil(config_.interstitialCloseDelay - elapsed)));
        o.Label({fw - 200 * s, 24 * s, 180 * s, 56 * s}, text, 20 * s, kDim, TextAnchor::MiddleRight);
    }
}

void AdsNetwork::DrawVideo(SystemOverlay& o, Record& r, int w, int h) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), s = fw / 540.0f;
    const double elapsed = Now() - r.shownAt;
    const double length = std::max(config_.videoSeconds, 0.0);
    // Held at 1 because the video stays up after its end until closed; a length of 0 counts as
    // finished and avoids the division.
    const float t = length > 0 ? static_cast<float>(std::min(elapsed / length, 1.0)) : 1.0f;
    const uint32_t id = r.id;
    // Unlike the interstitial's, this handler closes at any moment, even before the reward is
    // paid.
    o.SetModal([this, id] {
        if (Record* v = Find(id)) Close(*v);
    });
    o.Rect({0, 0, fw, fh}, {0.02f, 0.02f, 0.04f, 1});
    // The "video": a frame with a block that crosses it as the seconds run.
    const UiRect screen{0, fh * 0.22f, fw, fh * 0.42f};
    o.Rect(screen, {0.1f, 0.16f, 0.3f, 1});
    const float block = screen.height * 0.3f;
    // One crossing takes 2 seconds, then the block starts again at the left: 3 seconds in, the
    // phase is 0.5 and it stands in the middle.
    const float phase = static_cast<float>(std::fmod(elapsed, 2.0) / 2.0);
    o.Rect({screen.x + (screen.width - block) * phase, screen.y + (screen.height - block) * 0.5f, block, block},
           {0.98f, 0.62f, 0.2f, 1}, block * 0.2f);
    Tag(o, 20 * s, 28 * s, s);
    o.Label({0, screen.yMax() + 30 * s, fw, 60 * s}, "Rewarded video test ad", 34 * s, kInk, TextAnchor::MiddleCenter,
            UiFont::Display);
    char text[96];
    if (r.rewarded) {
        std::snprintf(text, sizeof text, "Reward earned: %g %s", config_.rewardAmount, config_.rewardType.c_str());
    } else {
        std::snprintf(text, sizeof text, "Reward in %d s (closing now pays nothing)",
                      static_cast<int>(std::ceil(length - elapsed)));
    }
    o.Label({0, screen.yMax() + 94 * s, fw, 40 * s}, text, 20 * s, r.rewarded ? kBar : kDim);
    // The countdown bar along the bottom.
    const UiRect track{fw * 0.08f, fh - 90 * s, fw * 0.84f, 16 * s};
    o.Rect(track, kTrack, 8 * s);
    o.Rect({track.x, track.y, track.width * t, track.height}, kBar, 8 * s);
    const UiRect close{fw - 76 * s, 24 * s, 56 * s, 56 * s};
    o.Rect(close, r.rewarded ? kButton : kTrack, 28 * s);
    o.Label(close, kCloseIcon, 28 * s, kInk, TextAnchor::MiddleCenter, UiFont::Icon);
    o.Control("AdVideoClose", close, [this, id] {
        if (Record* v = Find(id)) Close(*v);
    });
}

}  // namespace sb::sdk
