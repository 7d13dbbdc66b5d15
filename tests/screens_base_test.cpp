// The screen base: animation flag, music instructions (through the audio manager), popups closing
// themselves; overlays shown and hidden by their canvas; the fade effect's layer.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "screens/GFadeEffect.h"
#include "screens/GOverlay.h"
#include "screens/GPopup.h"
#include "screens/GState.h"
#include "services/GAudioManager.h"

namespace {

// The name is what matters, because Music() reports it. The samples are a constant, as no test
// looks at the sound.
sb::AudioClipPtr Tone(const char* name) {
    return sb::AudioClip::Synthesize(name, 60.0f, 8000, 1, [](double, int) { return 0.1; });
}

// A scene with an audio manager whose music rows 0 and 1 each play one clip, and one screen.
struct StateTest : ::testing::Test {
    sb::World world;
    GAudioManager* audio = nullptr;
    GBGMAudioSource* music = nullptr;
    GState* state = nullptr;

    StateTest() {
        // The references and music rows are filled in before EndBuild, so the components find
        // their scene complete when the build closes.
        world.BeginBuild();
        sb::GameObject& a = world.CreateObject("Audio");
        audio = &a.AddComponent<GAudioManager>();
        music = &world.CreateObject("Music", &a.transform()).AddComponent<GBGMAudioSource>();
        music->m_First = &world.CreateObject("First", &a.transform()).AddComponent<sb::AudioSource>();
        music->m_Second = &world.CreateObject("Second", &a.transform()).AddComponent<sb::AudioSource>();
        audio->m_BGM = music;
        audio->bgmData.resize(2);
        // With a single clip in each row, even a random pick has a known result.
        for (auto& row : audio->bgmData) row.type = eGBGMPlayerType::Random;
        audio->bgmData[0].clips.push_back(Tone("menu"));
        audio->bgmData[1].clips.push_back(Tone("game"));
        state = &world.CreateObject("Game").AddComponent<GState>();
        world.EndBuild();
    }
    // What the current music does once its fades are over: "playing <clip>", "paused <clip>" or
    // "silent".
    std::string Music() {
        // Eight frames of 0.1 give the fades 0.8 seconds to end. Calling this therefore moves the
        // world's time on; it is not a plain query.
        for (int i = 0; i < 8; ++i) world.Frame(0.1);
        const sb::AudioSource* s = music->busySource();
        if (s->isPlaying()) return "playing " + s->clip()->name();
        if (s->isPaused()) return "paused " + s->clip()->name();
        return "silent";
    }
    void Play(int index) {
        audio->PlayBGM(index);
        world.Frame(0.1);
    }
};

TEST_F(StateTest, AnimatedEnterAndExitRaiseTheFlagUntilTheAnimationReportsItsEnd) {
    // Keeps the music out of this test, which is only about the flag.
    state->bgm.musicType = eGStateBGMType::Nothing;
    struct Case {
        bool enter;
        bool animated;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.enter ? "Enter" : "Exit") + (c.animated ? " animated" : " at once"));
        if (c.enter)
            state->Enter("Menu", c.animated);
        else
            state->Exit("Menu", c.animated);
        EXPECT_EQ(state->isAnimating(), c.animated);
        // Also called after the cases without animation, where the flag is already down and must
        // stay down.
        state->OnAnimationFinish();
        EXPECT_FALSE(state->isAnimating());
    }
}

// The cases build on each other: each one starts from the music the case before it left, so their
// order matters. Resume, for example, needs the pause before it.
TEST_F(StateTest, MusicInstructionsMapToOneAudioCallEach) {
    Play(0);
    struct Case {
        GStateBGM bgm;
        const char* music;
    };
    // The Nothing case carries index 1 on purpose: the menu clip keeps playing, which shows that
    // the index is not used there. The New case with the same index then does switch to the game
    // clip.
    const Case cases[] = {
        {{eGStateBGMType::Pause, 0}, "paused menu"},    {{eGStateBGMType::Resume, 0}, "playing menu"},
        {{eGStateBGMType::Nothing, 1}, "playing menu"}, {{eGStateBGMType::New, 1}, "playing game"},
        {{eGStateBGMType::Stop, 0}, "silent"},
    };
    for (const Case& c : cases) {
        state->bgm = c.bgm;
        state->Enter("Menu", false);  // applied also without animation
        EXPECT_EQ(Music(), c.music) << static_cast<int>(c.bgm.musicType);
    }
    EXPECT_FALSE(state->isAnimating());
}

TEST_F(StateTest, AnOverrideForThePreviousScreenReplacesTheOwnInstructionAndTheFirstMatchWins) {
    // The screen's own instruction starts row 0, the menu clip, so hearing that clip means that no
    // override was taken.
    state->bgm = {eGStateBGMType::New, 0};
    // Both "Menu" entries match the same previous screen. The first starts the game clip and the
    // second would give silence, so the result tells which one was used.
    state->overrideBGM = {{"Resume", {eGStateBGMType::Resume, 0}},
                          {"Menu", {eGStateBGMType::New, 1}},
                          {"Menu", {eGStateBGMType::Stop, 0}}};
    struct Case {
        const char* previous;
        const char* music;
    };
    // The lower-case "menu" shows that names are compared with case. A null or empty previous name
    // matches no entry either and falls back to the own instruction.
    for (const Case c : {Case{"Menu", "playing game"}, Case{"menu", "playing menu"}, Case{nullptr, "playing menu"},
                         Case{"", "playing menu"}}) {
        // Silence before each case ensures that the clip heard afterwards was started by this
        // Enter and is not left from the last case.
        audio->Stop();
        EXPECT_EQ(Music(), "silent");
        state->Enter(c.previous, false);
        EXPECT_EQ(Music(), c.music) << (c.previous ? c.previous : "none");
    }
}

TEST_F(StateTest, FocusAppliesTheMusicOnlyWhenItComesBack) {
    Play(0);
    state->bgm = {eGStateBGMType::Pause, 0};
    state->overrideBGM = {{"Pause", {eGStateBGMType::Resume, 0}}};
    state->OnFocus("Pause", false);
    EXPECT_EQ(Music(), "playing menu");
    // Pausing first makes the returning focus visible. The override for "Pause" resumes the menu
    // clip, while the screen's own instruction would have left it paused.
    audio->Pause();
    state->OnFocus("Pause", true);
    EXPECT_EQ(Music(), "playing menu");
}

TEST_F(StateTest, PlainExitDoesNothingAtAll) {
    Play(0);
    // Stop is chosen because it would be heard at once: if Exit applied the instruction, the menu
    // clip would fall silent.
    state->bgm = {eGStateBGMType::Stop, 0};
    state->Exit("Menu", false);
    EXPECT_EQ(Music(), "playing menu");
    EXPECT_FALSE(state->isAnimating());
}

TEST_F(StateTest, WithoutAnAudioManagerTheInstructionIsSkipped) {
    world.Destroy(&audio->gameObject());
    state->bgm = {eGStateBGMType::New, 1};
    // The missing manager costs only the music; the animation flag is still raised.
    state->Enter("Menu", true);
    EXPECT_TRUE(state->isAnimating());
}

TEST_F(StateTest, EffectsPlayByTableIndexAndAnIndexOutsideTheTableIsIgnored) {
    sb::AudioSource& sfx = world.CreateObject("SFX").AddComponent<sb::AudioSource>();
    audio->m_SFX = &sfx;
    audio->sfxData = {{"crash", Tone("crash"), 1.0f}, {"gem", Tone("gem"), 0.5f}};
    audio->PlaySFX(1);
    EXPECT_EQ(sfx.voiceCount(), 1);
    // The table has two rows, so 2 is the first index past its end and -1 lies before its start.
    // Neither adds a voice to the one already playing.
    audio->PlaySFX(2);
    audio->PlaySFX(-1);
    EXPECT_EQ(sfx.voiceCount(), 1);
    // The music table also has two rows. Row 7 is refused before it becomes current, so the index
    // keeps its -1 and nothing is heard.
    audio->PlayBGM(7);
    EXPECT_EQ(audio->currentBGMIndex(), -1);
    EXPECT_EQ(Music(), "silent");
}

// ---------------------------------------------------------------------------------------------

struct OverlayTest : ::testing::Test {
    sb::World world;
    // Builds an overlay whose canvas sits on a child. The world owns the object, so the returned
    // pointer is good only while the fixture's world keeps it.
    GOverlay* Make(bool showByDefault) {
        world.BeginBuild();
        sb::GameObject& go = world.CreateObject("Score");
        GOverlay& o = go.AddComponent<GOverlay>();
        o.m_ShowByDefault = showByDefault;
        sb::GameObject& panel = world.CreateObject("Panel", &go.transform());
        panel.AddComponent<sb::Canvas>();
        panel.SetActive(false);  // the canvas is found on inactive children too
        world.EndBuild();
        // Activated again after the build, so that only the canvas's enabled state decides whether
        // the overlay shows.
        panel.SetActive(true);
        return &o;
    }
    // An overlay that found no canvas counts as hidden, so a failed lookup fails the tests that
    // expect it to be visible.
    static bool Visible(const GOverlay* o) { return o->canvas() && o->canvas()->enabled(); }
};

TEST_F(OverlayTest, ShownByDefaultOrHiddenAtOnce) {
    EXPECT_TRUE(Visible(Make(true)));
    EXPECT_FALSE(Visible(Make(false)));
}

TEST_F(OverlayTest, AnimatedHideKeepsItVisibleUntilTheHideAnimationEnds) {
    GOverlay* o = Make(true);
    o->Hide(true);
    // Passing time does not hide the overlay; the canvas goes off only when OnHideComplete is
    // called, which the test does by hand in place of the animation.
    world.Frame(0.1);
    EXPECT_TRUE(Visible(o));
    o->OnHideComplete();
    EXPECT_FALSE(Visible(o));
    o->Show(false);
    EXPECT_TRUE(Visible(o));
    o->Hide(false);
    EXPECT_FALSE(Visible(o));
}

TEST(FadeEffect, AlphaFollowsTheProgressAndTheLayerCatchesTouchesUntilTheEnd) {
    sb::World world;
    world.BeginBuild();
    sb::GameObject& go = world.CreateObject("Fade");
    GFadeEffect& fx = go.AddComponent<GFadeEffect>();
    sb::CanvasGroup& group = world.CreateObject("Layer", &go.transform()).AddComponent<sb::CanvasGroup>();
    world.EndBuild();
    // Nobody assigned this field: the effect found the group on its child by itself, although the
    // child was created after the component.
    ASSERT_EQ(fx.m_CanvasGroup, &group);
    // Starting from false proves that StartProgress is what turns the touch catching on.
    group.SetInteractable(false);
    fx.StartProgress();
    EXPECT_TRUE(group.interactable());
    // The progress runs up and back down, as in a fade out and in. These values are exact in
    // binary, so alpha can be compared without a tolerance.
    for (float p : {0.0f, 0.25f, 1.0f, 0.5f, 0.0f}) {
        fx.SetProgress(p);
        EXPECT_EQ(group.alpha(), p);
    }
    EXPECT_TRUE(group.interactable());  // clear but still catching touches
    // Reaching progress 0 is not enough to let touches through; the effect must be ended
    // explicitly.
    fx.EndProgress();
    EXPECT_FALSE(group.interactable());
}

}  // namespace
