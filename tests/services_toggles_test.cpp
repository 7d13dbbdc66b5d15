// The sound and vibration toggles (their icons, what they store, the haptic rule) and the click
// feedback of buttons (sound and tap on pointer down), driven through real pointer events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_device.h"
#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "run_fixture.h"
#include "screens/GButton.h"
#include "services/ButtonAudioSetting.h"
#include "services/ButtonClickSound.h"
#include "services/ButtonVibrateSetting.h"
#include "services/GAudioManager.h"
#include "services/GHapticFeedback.h"

namespace {

// The clip lasts 0.3 s, so the 40 frames of 0.01 s that tests run after a press (0.4 s) are enough
// for its voice to end.
sb::AudioClipPtr Clip(const char* name) {
    return sb::AudioClip::Synthesize(name, 0.3f, 100, 1, [](double, int) { return 0.1; });
}

// Each test gets its own world with one audio manager, its effects source and a canvas for
// buttons. `haptics` is declared before `install`, which refers to it, so the recorder is built
// first and destroyed last.
struct ToggleTest : ::testing::Test {
    sb::World world;
    runtest::RecordingHaptics haptics;
    runtest::InstallHapticsFor install{haptics};
    GAudioManager* audio = nullptr;
    sb::AudioSource* sfx = nullptr;
    sb::GameObject* canvas = nullptr;

    ToggleTest() {
        world.BeginBuild();
        // The manager's source and its clip table are filled in before EndBuild, so the manager is
        // complete when the build closes.
        sb::GameObject& a = world.CreateObject("GAudioManager");
        audio = &a.AddComponent<GAudioManager>();
        sfx = &world.CreateObject("SFX", &a.transform()).AddComponent<sb::AudioSource>();
        audio->m_SFX = sfx;
        audio->sfxData = {
            {"crash", Clip("crash")}, {"gem", Clip("gem")}, {"turn", Clip("turn")}, {"ui confirm", Clip("ui confirm")}};
        canvas = &world.CreateObject("Canvas");
        canvas->AddComponent<sb::Canvas>();
        world.EndBuild();
    }

    // A button of 200 x 100 at `y` with two icon children; T is added after the button.
    template <class T>
    T& Toggle(const char* name, float y, sb::GameObject*& on, sb::GameObject*& off) {
        // The icons are only created here. The caller must still assign them to T's own fields,
        // and do it before running a frame, because the first frame is when the toggle sets them
        // from the stored setting.
        world.BeginBuild();
        sb::GameObject& go = Button(name, y);
        T& t = go.AddComponent<T>();
        on = &world.CreateObject("On", &go.transform());
        off = &world.CreateObject("Off", &go.transform());
        world.EndBuild();
        return t;
    }
    // Both callers call this between BeginBuild and EndBuild. The Image is needed as well as the
    // GButton, since Centre takes the object's place on screen from it.
    sb::GameObject& Button(const char* name, float y) {
        sb::GameObject& go = world.CreateObject(name, &canvas->transform());
        sb::RectTransform& rt = go.AddComponent<sb::RectTransform>();
        rt.SetSizeDelta({200, 100});
        rt.SetAnchoredPosition({0, y});
        go.AddComponent<sb::Image>();
        go.AddComponent<GButton>();
        return go;
    }
    // Precondition: the object has an Image, as those made by Button do; the pointer is not
    // checked.
    sb::Vector2 Centre(const sb::GameObject& go) const {
        return go.GetComponent<sb::Image>()->rectTransform()->screenRect().center();
    }
    // One event per frame: the feed is opened for a new frame, given a single event, and the world
    // then runs 0.01 s. A press and its release thus fall in different frames, and a test can look
    // at the state between them.
    void Pointer(sb::PointerPhase phase, sb::Vector2 at) {
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedPointer({phase, at, 0, 0});
        world.Frame(0.01);
    }
    // A press and release on the object.
    void Tap(const sb::GameObject& go) {
        Pointer(sb::PointerPhase::Down, Centre(go));
        Pointer(sb::PointerPhase::Up, Centre(go));
    }
    // Equal states get a text of their own, so a comparison with "on" or "off" also fails when
    // both icons show or both are hidden.
    static std::string Shown(const sb::GameObject* on, const sb::GameObject* off) {
        if (on->activeSelf() == off->activeSelf()) return "both or neither";
        return on->activeSelf() ? "on" : "off";
    }
};

TEST_F(ToggleTest, TheVibrationToggleShowsOnOnlyForOneAndTheHapticCallIsSilentOnlyForZero) {
    struct Case {
        int stored;  // -1: a fresh install
        const char* shown;
        bool felt;
        int written;  // by one toggle
    };
    // The icon and the haptic call read the same number by different rules, and 2 tells them
    // apart: it is not 1, so the icon is off, yet it is not 0, so the tap is felt. One toggle from
    // there writes 1. A fresh install acts like 1, so its first toggle writes 0.
    for (const Case c :
         {Case{-1, "on", true, 0}, Case{0, "off", false, 1}, Case{1, "on", true, 0}, Case{2, "off", true, 1}}) {
        SCOPED_TRACE(c.stored);
        // All cases share one world, so the value written by the case before is removed; -1 then
        // means a missing key wherever it stands in the list.
        world.prefs().DeleteKey("Vibrate");
        if (c.stored >= 0) world.prefs().SetInt("Vibrate", c.stored);
        sb::GameObject *on = nullptr, *off = nullptr;
        ButtonVibrateSetting& t = Toggle<ButtonVibrateSetting>("Vibrate", 0, on, off);
        t.m_VibrateObject = on;
        t.m_OffVibrateObject = off;
        world.Frame(0.01);  // first active: the icons follow the setting
        EXPECT_EQ(Shown(on, off), c.shown);
        haptics.played.clear();
        GHapticFeedback::Play(sb::HapticType::MediumImpact);
        EXPECT_EQ(haptics.played.size(), c.felt ? 1u : 0u);

        Tap(t.gameObject());
        // The default of -1 is never an expected value here, so a toggle that stored nothing would
        // fail.
        EXPECT_EQ(world.prefs().GetInt("Vibrate", -1), c.written);
        EXPECT_EQ(Shown(on, off), c.written == 1 ? "on" : "off");
        haptics.played.clear();
        GHapticFeedback::Play(sb::HapticType::LightImpact);
        EXPECT_EQ(haptics.played.size(), c.written == 1 ? 1u : 0u);
        // Every case puts its button at the same spot, so the old one has to go or two would lie
        // under the next tap.
        world.Destroy(&t.gameObject());
    }
}

TEST_F(ToggleTest, TheSoundToggleFlipsTheMuteSwitchAndShowsItsIcon) {
    sb::GameObject *on = nullptr, *off = nullptr;
    ButtonAudioSetting& t = Toggle<ButtonAudioSetting>("Sound", 0, on, off);
    t.m_UnMuteObject = on;
    t.m_MuteObject = off;
    world.Frame(0.01);
    EXPECT_EQ(Shown(on, off), "on");
    Tap(t.gameObject());
    EXPECT_TRUE(audio->IsMute());
    EXPECT_EQ(world.audio().masterVolume(), 0.0f);
    EXPECT_EQ(world.prefs().GetInt("Audio.Mute", -1), 1);
    EXPECT_EQ(Shown(on, off), "off");
    Tap(t.gameObject());
    EXPECT_FALSE(audio->IsMute());
    EXPECT_EQ(Shown(on, off), "on");
    // A change made elsewhere shows at the next refresh.
    audio->ToggleMute();
    // No frame runs between the manager's ToggleMute and this check, so the icon still shows the
    // state before it; the explicit Refresh is what brings it up to date.
    EXPECT_EQ(Shown(on, off), "on");
    t.Refresh();
    EXPECT_EQ(Shown(on, off), "off");
}

TEST_F(ToggleTest, APressPlaysTheClickSoundAndATapBeforeTheClickEvenWhenTheButtonDoesNothing) {
    world.BeginBuild();
    sb::GameObject& go = Button("Play", 0);
    // An entry that was there before stays.
    int earlierDowns = 0;
    go.AddComponent<sb::EventTrigger>().AddListener(sb::UiEventType::PointerDown,
                                                    [&earlierDowns](sb::UiEventData&) { ++earlierDowns; });
    go.AddComponent<ButtonClickSound>().index = GAudioDefine::SFX::UIConfirm;
    world.EndBuild();
    GButton& button = *go.GetComponent<GButton>();
    int clicks = 0;
    button.onClick().Add([&clicks] { ++clicks; });

    for (const bool interactable : {true, false}) {
        SCOPED_TRACE(interactable ? "interactable" : "not interactable");
        button.SetInteractable(interactable);
        haptics.played.clear();
        clicks = 0;
        earlierDowns = 0;
        Pointer(sb::PointerPhase::Down, Centre(go));
        EXPECT_EQ(sfx->voiceCount(), 1);
        EXPECT_EQ(haptics.Count(sb::HapticType::LightImpact), 1);
        EXPECT_EQ(earlierDowns, 1);
        EXPECT_EQ(clicks, 0);  // the click comes on release
        Pointer(sb::PointerPhase::Up, Centre(go));
        EXPECT_EQ(clicks, interactable ? 1 : 0);
        // Lets the click end, so that the single voice counted in the next pass, or after the
        // loop, belongs to that press alone.
        for (int i = 0; i < 40; ++i) world.Frame(0.01);
        EXPECT_EQ(sfx->voiceCount(), 0);
    }
    // A press that is dragged off and cancelled still sounded.
    button.SetInteractable(true);
    clicks = 0;
    Pointer(sb::PointerPhase::Down, Centre(go));
    // The release lands near the screen's corner, away from the button, so there is no click. Only
    // two frames (0.02 s) have passed since the press, so its 0.3 s voice is still live.
    Pointer(sb::PointerPhase::Up, {1, 1});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(sfx->voiceCount(), 1);
}

// The sound button with a click sound: the press that mutes sounds at full volume before the
// release mutes; the press that unmutes starts while everything is silent.
// What the output device is given to mix: a voice is heard when it is live with a gain above 0.
class HearingDevice final : public sb::AudioDevice {
public:
    std::vector<std::string> heard;  // the clips heard, once per voice start

    void Prepare(const sb::AudioClipPtr&) override {}
    // The whole entry is replaced, `counted` included, so a voice number used again counts as a
    // new start.
    void Start(int voice, const sb::AudioClipPtr& clip, double, bool, float volume) override {
        voices_[voice] = {clip ? clip->name() : "", true, volume, false};
        Check(voice);
    }
    // A voice that started at gain 0 is counted here if its gain rises while it is still live.
    void SetVolume(int voice, float volume) override {
        voices_[voice].gain = volume;
        Check(voice);
    }
    void SetLoop(int, bool) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    // An ended voice is no longer live, so a later volume change on it adds nothing to `heard`.
    void Stop(int voice) override { voices_[voice].live = false; }
    void Finished(int voice) override { voices_[voice].live = false; }

private:
    struct Voice {
        std::string clip;
        bool live = false;
        float gain = 0;
        bool counted = false;
    };
    // Called after each change that could make a voice audible. `counted` keeps further volume
    // changes from listing the same start twice.
    void Check(int voice) {
        Voice& v = voices_[voice];
        if (v.live && v.gain > 0 && !v.counted) {
            v.counted = true;
            heard.push_back(v.clip);
        }
    }
    // Indexed directly by voice number, which must lie from 0 to kMaxVoices - 1.
    Voice voices_[sb::Audio::kMaxVoices];
};

TEST_F(ToggleTest, ThePressThatMutesIsHeardAndThePressThatUnmutesIsNot) {
    auto owned = std::make_unique<HearingDevice>();
    // Taken before the move, which leaves `owned` null; the audio holds the device from then on.
    HearingDevice& device = *owned;
    world.audio().SetDevice(std::move(owned));
    sb::GameObject *on = nullptr, *off = nullptr;
    ButtonAudioSetting& t = Toggle<ButtonAudioSetting>("Sound", 0, on, off);
    t.gameObject().AddComponent<ButtonClickSound>().index = GAudioDefine::SFX::UIConfirm;
    world.Frame(0.01);
    // Counts the clips heard from one tap until its click has ended, so nothing from one press
    // runs into the next count.
    auto press = [&] {
        device.heard.clear();
        Tap(t.gameObject());
        for (int i = 0; i < 40; ++i) world.Frame(0.01);  // longer than the click
        return device.heard.size();
    };
    EXPECT_EQ(press(), 1u) << "the press that mutes";
    EXPECT_EQ(world.audio().masterVolume(), 0.0f);
    // Zero is a strong result: the device would also count a voice started in silence and raised
    // after the release unmutes, so this one never had gain while live.
    EXPECT_EQ(press(), 0u) << "the press that unmutes";
    EXPECT_EQ(world.audio().masterVolume(), 1.0f);
    // Shows that the zero before came from the mute and not from a device that had stopped
    // hearing.
    EXPECT_EQ(press(), 1u) << "the next press mutes again, heard";
}

}  // namespace
