// The music source's cross-fades and fades (a new fade replacing a running one), the audio
// manager's music players (chain order, random choice with a seed), pause, resume and stop with
// their fades in real time, effects, and the saved mute switch across a restart.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "services/GAudioManager.h"
#include "services/GBGMAudioSource.h"

namespace {

using sb::AudioClipPtr;
using sb::AudioSource;

// Plays music and effects through the manager and its two-source music player, and checks what the
// sources report, not rendered sound. Tests build an Audio rig, start something, move the world
// forward in frames of kFrame seconds and then compare clip, volume and pause state. Time passes
// only when a frame runs, so waiting 0.6 s means six frames and no real delay. Fades progress in
// those frames too, which is why a check made straight after a call sees the starting level and
// one made after Run sees the result.
constexpr double kFrame = 0.1;

// A constant signal at 100 samples per second keeps clips tiny, since only their name and length
// matter here. The default 60 s outlasts every run that uses it, so such music never ends by
// itself.
AudioClipPtr Clip(const std::string& name, float seconds = 60) {
    return sb::AudioClip::Synthesize(name, seconds, 100, 1, [](double, int) { return 0.1; });
}

// An audio manager with its two-source music player, as the game scene has it.
struct Audio {
    // Owns the objects that the pointers below refer to, so those pointers are valid only as long
    // as the rig lives.
    sb::World world;
    GAudioManager* manager = nullptr;
    GBGMAudioSource* bgm = nullptr;
    AudioSource* first = nullptr;
    AudioSource* second = nullptr;
    AudioSource* sfx = nullptr;

    explicit Audio(std::vector<GBGMPlayerData> rows = {}, sb::ApplicationInfo info = {}, uint64_t seed = 1)
        : world(std::move(info), seed) {
        // Everything up to EndBuild creates and links the objects, so the source references and
        // player rows are in place before the first frame runs.
        world.BeginBuild();
        sb::GameObject& go = world.CreateObject("GAudioManager");
        manager = &go.AddComponent<GAudioManager>();
        sfx = &world.CreateObject("SFX", &go.transform()).AddComponent<AudioSource>();
        sb::GameObject& m = world.CreateObject("BGM", &go.transform());
        bgm = &m.AddComponent<GBGMAudioSource>();
        first = &world.CreateObject("First", &m.transform()).AddComponent<AudioSource>();
        second = &world.CreateObject("Second", &m.transform()).AddComponent<AudioSource>();
        bgm->m_First = first;
        bgm->m_Second = second;
        manager->m_SFX = sfx;
        manager->m_BGM = bgm;
        manager->bgmData = std::move(rows);
        world.EndBuild();
        // One frame has already passed when a test gets the rig, so tests act on a running scene.
        world.Frame(kFrame);
    }
    void Run(double seconds) {
        // The small margin absorbs rounding. Ten additions of 0.1 give 0.9999999999999999, so
        // without it Run(1.0) would run an eleventh frame.
        for (double t = 0; t < seconds - 1e-9; t += kFrame) world.Frame(kFrame);
    }
    // "<clip> <volume>" of the busy source, "paused <clip>", or "silent".
    std::string Music() const {
        const AudioSource* s = bgm->busySource();
        // Paused is tested before playing so that a paused source is not reported as silent. The
        // clip is read only for a paused or playing source, because a silent one may have none.
        if (s->isPaused()) return "paused " + s->clip()->name();
        if (!s->isPlaying()) return "silent";
        char v[16];
        // Two decimals make the level comparable as text and hide the rounding left by a fade.
        std::snprintf(v, sizeof v, " %.2f", s->volume());
        return s->clip()->name() + v;
    }
};

GBGMPlayerData Row(eGBGMPlayerType type, std::vector<AudioClipPtr> clips, bool randomStart = false) {
    GBGMPlayerData row;
    row.type = type;
    row.clips = std::move(clips);
    row.randomIndexWhenPlay = randomStart;
    return row;
}

// ---------------------------------------------------------------------------------------------
// Music source

TEST(BGMAudioSource, CrossFadesAndFadesReplaceEachOtherAsTheirRolesSay) {
    // act starts on a fresh rig with nothing playing and may run frames itself. The expected
    // states are read 1.0 s after it returns.
    struct Case {
        const char* name;
        std::function<void(Audio&)> act;
        // Afterwards, once every fade is over.
        const char* first;  // "<clip> <volume>", "paused <clip>" or "silent"
        const char* second;
        bool firstFree;
        int callbacks;  // callbacks of the fades started by the case
    };
    // Static storage lets the counting lambda reach it without a capture. It is reset before each
    // case.
    static int callbacks;
    const auto count = [] { ++callbacks; };
    const Case cases[] = {
        {"first play on a fresh source fades in on the first",
         [](Audio& a) {
             a.bgm->Play(Clip("a"), 0.5f);
             EXPECT_TRUE(a.first->isPlaying());
             EXPECT_EQ(a.first->volume(), 0.0f);
         },
         "a 1.00", "silent", false, 0},
        {"a second play 0.2 s in takes the free source from 0 and fades the first out from where it was",
         [](Audio& a) {
             a.bgm->Play(Clip("a"), 0.5f);
             a.Run(0.2);
             // Two frames into a 0.5 s fade the level lies strictly between the ends. The test
             // keeps the reached value instead of assuming a curve, then requires that the second
             // play leaves it untouched at first and lowers it from there.
             const float reached = a.first->volume();
             EXPECT_GT(reached, 0.0f);
             EXPECT_LT(reached, 1.0f);
             a.bgm->Play(Clip("b"), 0.5f);
             EXPECT_EQ(a.first->volume(), reached);
             EXPECT_EQ(a.second->volume(), 0.0f);
             a.Run(0.2);
             EXPECT_LT(a.first->volume(), reached);
             EXPECT_TRUE(a.first->isPlaying());
         },
         "silent", "b 1.00", true, 0},
        {"a fade to 0 that would pause, replaced 0.2 s in by a fade to 1, never pauses",
         [count](Audio& a) {
             a.bgm->Play(Clip("a"), 0);
             a.Run(0.2);
             a.bgm->FadeTo(0, 0.5f, [&a, count] {
                 count();
                 a.bgm->Pause();
             });
             a.Run(0.2);
             const float reached = a.first->volume();
             EXPECT_LT(reached, 1.0f);
             // The replacement comes 0.2 s into a 0.5 s fade, while its callback is still pending.
             // It has to drop that callback, or the music would pause later on, and it has to
             // continue from the reached level without a jump.
             a.bgm->FadeTo(1, 0.5f, nullptr);
             EXPECT_EQ(a.first->volume(), reached);
         },
         "a 1.00", "silent", false, 0},
        {"a fade that ends runs its callback once",
         [count](Audio& a) {
             a.bgm->Play(Clip("a"), 0);
             a.Run(0.2);
             a.bgm->FadeTo(0, 0.5f, [&a, count] {
                 count();
                 a.bgm->Stop();
             });
         },
         "silent", "silent", false, 1},
        {"a play stops a running fade: its callback never runs",
         [count](Audio& a) {
             a.bgm->Play(Clip("a"), 0);
             a.Run(0.2);
             a.bgm->FadeTo(0, 0.5f, [&a, count] {
                 count();
                 a.bgm->Stop();
             });
             a.Run(0.2);
             // The pending callback calls Stop on the whole music source, so if it outlived this
             // play it could act on the new clip b.
             a.bgm->Play(Clip("b"), 0.5f);
         },
         "silent", "b 1.00", true, 0},
        {"a fade to a level keeps the cross-fade's fades running",
         [](Audio& a) {
             a.bgm->Play(Clip("a"), 0.5f);
             a.Run(0.1);
             // The play's fade-in lasts from 0 to 0.5 s and this fade from 0.1 to 0.3 s. The
             // fade-in therefore writes last, and the result is 1.00 instead of 0.50.
             a.bgm->FadeTo(0.5f, 0.2f, nullptr);
             a.Run(0.3);
             // The fade-in, still running, writes its share after the shorter fade ended.
         },
         "a 1.00", "silent", false, 0},
        {"a fade of 0 s sets the level in its first frame",
         [](Audio& a) {
             a.bgm->Play(Clip("a"), 0);
             a.Run(0.2);
             a.bgm->FadeTo(0.25f, 0, nullptr);
             // No frame runs between the call and this check, so a fade without length has to
             // write its level within the call itself.
             EXPECT_EQ(a.first->volume(), 0.25f);
         },
         "a 0.25", "silent", false, 0},
        {"playing direct puts the clip on the first source at once",
         [](Audio& a) {
             a.bgm->Play(Clip("a"), 0);
             a.Run(0.2);
             a.bgm->Play(Clip("b"), 0);  // b now on the second source
             a.Run(0.2);
             // At this point b plays on the second source and the first is free. Playing direct
             // must go back to the first source whichever one is busy, and silence the second.
             a.bgm->PlayDirect(Clip("c"));
             EXPECT_EQ(a.first->volume(), 1.0f);
         },
         "c 1.00", "silent", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callbacks = 0;
        Audio a;
        c.act(a);
        // Longer than the longest fade started above, 0.5 s, so what follows is the settled state.
        a.Run(1.0);
        // The same text as Audio::Music, but for a given source, because the free one has to be
        // checked as well as the busy one.
        const auto state = [](const AudioSource* s) -> std::string {
            if (s->isPaused()) return "paused " + s->clip()->name();
            if (!s->isPlaying()) return "silent";
            char v[16];
            std::snprintf(v, sizeof v, " %.2f", s->volume());
            return s->clip()->name() + v;
        };
        EXPECT_EQ(state(a.first), c.first);
        EXPECT_EQ(state(a.second), c.second);
        EXPECT_EQ(a.bgm->isFirstFree(), c.firstFree);
        EXPECT_EQ(callbacks, c.callbacks);
    }
}

TEST(BGMAudioSource, FadesCountRealTimeAndStopWithTheirObject) {
    Audio a;
    // With the scale at 0 scaled time stands still, so the 0.5 s fade can finish in the next 0.6 s
    // only by counting unscaled time.
    a.world.time().timeScale = 0;
    a.bgm->Play(Clip("a"), 0.5f);
    a.Run(0.6);
    EXPECT_EQ(a.Music(), "a 1.00");
    a.bgm->FadeTo(0, 0.5f, [&a] { a.bgm->Stop(); });
    a.Run(0.2);
    const float reached = a.first->volume();
    a.bgm->gameObject().SetActive(false);
    // The fade had 0.3 s left, so this run would have finished it if it were still active.
    a.Run(1.0);
    a.bgm->gameObject().SetActive(true);
    EXPECT_EQ(a.first->volume(), reached);  // the fade stopped where it was, its callback unrun
}

// ---------------------------------------------------------------------------------------------
// Audio manager: music

// The manager's music instructions with their fades: what the busy source does 0.6 s later.
TEST(AudioManager, PauseStopAndResumeFadeInRealTimeAndReplaceEachOther) {
    // act is called with "menu" playing at full volume, and music is the text expected from
    // Audio::Music afterwards.
    struct Case {
        const char* name;
        std::function<void(GAudioManager&, Audio&)> act;
        const char* music;
    };
    const Case cases[] = {
        {"pause fades out, then pauses", [](GAudioManager& m, Audio&) { m.Pause(); }, "paused menu"},
        {"stop fades out, then stops", [](GAudioManager& m, Audio&) { m.Stop(); }, "silent"},
        {"resume after a pause fades back in",
         [](GAudioManager& m, Audio& a) {
             m.Pause();
             a.Run(0.6);
             m.Resume();
         },
         "menu 1.00"},
        {"resume within the fade-out replaces it: never paused",
         [](GAudioManager& m, Audio& a) {
             m.Pause();
             // Short enough that the fade-out is still running and has not paused the source.
             // Resume must replace that fade, or the music would end up paused after all.
             a.Run(0.2);
             m.Resume();
             EXPECT_FALSE(a.bgm->busySource()->isPaused());
         },
         "menu 1.00"},
        {"resume after a stop stays silent",
         [](GAudioManager& m, Audio& a) {
             m.Stop();
             // Lets the stop take effect first. After it nothing is paused, so Resume has nothing
             // to bring back.
             a.Run(0.6);
             m.Resume();
         },
         "silent"},
        {"a new player while paused cross-fades in at full volume",
         [](GAudioManager& m, Audio& a) {
             m.Pause();
             a.Run(0.6);
             m.PlayBGM(1);
         },
         "game 1.00"},
        {"the same player again starts over",
         [](GAudioManager& m, Audio& a) {
             // Moves the clip to about 1.6 s. A position below 0.5 s after the next start can then
             // only come from a restart, not from the clip playing on.
             a.Run(1.0);
             m.PlayBGM(0);
             a.Run(0.1);
             EXPECT_LT(a.bgm->busySource()->time(), 0.5f);
         },
         "menu 1.00"},
    };
    // Each case runs at normal speed and with the scale at 0, and must give the same result both
    // times.
    for (const bool frozen : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (frozen ? ", time scale 0" : ""));
            Audio a({Row(eGBGMPlayerType::Random, {Clip("menu")}), Row(eGBGMPlayerType::Random, {Clip("game")})});
            a.world.time().timeScale = frozen ? 0.0f : 1.0f;
            a.manager->PlayBGM(0);
            a.Run(0.6);
            // Confirms that 0.6 s is enough for the opening fade-in, so the cases begin from a
            // settled level.
            ASSERT_EQ(a.Music(), "menu 1.00");
            c.act(*a.manager, a);
            a.Run(0.6);
            EXPECT_EQ(a.Music(), c.music);
        }
    }
}

TEST(AudioManager, AChainPlaysTheClipAfterItsStartEachWhenThePreviousEndsAndOnlyWhileMusicPlays) {
    Audio a({Row(eGBGMPlayerType::Random, {Clip("intro")}),
             Row(eGBGMPlayerType::Chain, {Clip("c0", 10), Clip("c1", 10), Clip("c2", 10)})});
    // Looping music sources, as the game has them: a clip that has played out keeps the music
    // going until the chain cross-fades to the next.
    a.first->SetLoop(true);
    a.second->SetLoop(true);
    // Started while both sources are silent: the chain does not advance.
    a.manager->PlayBGM(1);
    a.Run(2);
    // The chain is the current player, yet without music already playing it gets no clip started.
    EXPECT_EQ(a.Music(), "silent");

    // Gives the chain playing music to take over from, which the silent start above lacked.
    a.manager->PlayBGM(0);
    a.Run(1);
    a.world.time().timeScale = 0;  // the clips' timing runs in real time
    a.manager->PlayBGM(1);
    std::vector<std::pair<std::string, double>> heard;  // clip and when it became current
    const double start = a.world.time().unscaledTime;
    // 420 frames are 42 s. With 10 s clips the changes fall near 0, 10, 20, 30 and 40 s, which
    // gives the five entries needed and 2 s for the last cross-fade to finish.
    for (int f = 0; f < 420; ++f) {
        a.world.Frame(kFrame);
        const std::string name = a.bgm->busySource()->clip()->name();
        // An entry is added only when the name changes, so each one marks the frame in which the
        // busy source switched clips.
        if (heard.empty() || heard.back().first != name) heard.push_back({name, a.world.time().unscaledTime - start});
    }
    ASSERT_GE(heard.size(), 5u);
    // The first clip heard is c1, since the chain steps on from its starting position 0 before
    // playing. After c2 it wraps round to c0.
    const char* order[] = {"c1", "c2", "c0", "c1", "c2"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(heard[i].first, order[i]) << i;
        if (i > 0) {
            // A change can only be seen on a frame boundary, so the interval may be off by up to
            // two frames. The tiny extra covers rounding.
            EXPECT_NEAR(heard[i].second - heard[i - 1].second, 10.0, 2 * kFrame + 1e-6) << i;
        }
    }
    EXPECT_EQ(a.Music(), "c2 1.00");
}

TEST(AudioManager, AChainWithARandomStartNeverStartsOnTheLastPosition) {
    bool seen[3] = {};
    // Fixed seeds make the outcome repeatable, and sixty of them give both permitted positions
    // ample chance to turn up.
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        Audio a({Row(eGBGMPlayerType::Chain, {Clip("c0"), Clip("c1"), Clip("c2")}, true)}, {}, seed);
        a.manager->PlayBGM(0);
        // The cast is valid because row 0 was built with the Chain type. The index is read before
        // any frame runs, so it is still the starting position.
        auto* chain = static_cast<GChainBGMPlayer*>(a.manager->players()[0].get());
        ASSERT_GE(chain->currentIndex(), 0);
        ASSERT_LE(chain->currentIndex(), 1);
        seen[chain->currentIndex()] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(AudioManager, ARandomPlayerNeverRepeatsAClipAndReachesTheLastOnlyByStepping) {
    // One clip: always that one. Two: strictly alternating, whatever the seed.
    for (uint64_t seed : {1u, 7u, 42u}) {
        Audio one({Row(eGBGMPlayerType::Random, {Clip("only")})}, {}, seed);
        Audio two({Row(eGBGMPlayerType::Random, {Clip("x"), Clip("y")})}, {}, seed);
        // Empty at first, so the first start passes whatever it picks. From then on each pick must
        // differ from the one before, which with two clips means strict alternation.
        std::string last;
        for (int i = 0; i < 8; ++i) {
            one.manager->PlayBGM(0);
            // Lets the cross-fade finish before the level is compared with 1.00.
            one.Run(0.6);
            EXPECT_EQ(one.Music(), "only 1.00");
            two.manager->PlayBGM(0);
            two.Run(0.6);
            const std::string now = two.Music();
            EXPECT_NE(now, last) << "seed " << seed << ", start " << i;
            last = now;
        }
    }
    // The choices come from the manager's own stream: the world's numbers (the run's) stay put.
    {
        Audio quiet({Row(eGBGMPlayerType::Random, {Clip("x"), Clip("y")})}, {}, 5);
        Audio playing({Row(eGBGMPlayerType::Random, {Clip("x"), Clip("y")})}, {}, 5);
        for (int i = 0; i < 5; ++i) playing.manager->PlayBGM(0);
        // Equal seeds give both worlds the same next number. Had any of the five starts drawn from
        // the world's stream, the playing one would be further along and the numbers would differ.
        EXPECT_EQ(quiet.world.random().NextU32(), playing.world.random().NextU32());
    }
    // Three clips, nothing chosen yet: position 0 or 1, about half each.
    int zeros = 0;
    const int seeds = 200;
    for (int seed = 1; seed <= seeds; ++seed) {
        // This player belongs to no manager row. It is made by hand and given the rig's music
        // source, so the seed can affect its choice only through that source. A new player for
        // each seed means that nothing has been chosen before.
        GRandomBGMPlayer p({Clip("p0"), Clip("p1"), Clip("p2")});
        Audio a({}, {}, static_cast<uint64_t>(seed));
        p.SetSource(a.bgm);
        const AudioClipPtr c = p.RandomClip();
        ASSERT_NE(c->name(), "p2");
        zeros += c->name() == "p0";
    }
    // With 200 seeds about 100 zeros are expected, and the bounds allow 71 to 129. As the seeds
    // are fixed, the count does not vary between runs.
    EXPECT_GT(zeros, seeds * 35 / 100);
    EXPECT_LT(zeros, seeds * 65 / 100);
}

// ---------------------------------------------------------------------------------------------
// Audio manager: effects and mute

TEST(AudioManager, EffectsPlayOnceEachOverTheMusicAtTheirRowsVolume) {
    Audio a({Row(eGBGMPlayerType::Random, {Clip("menu")})});
    // Set after the rig is built, so PlaySFX must look up the rows at the time of the call.
    a.manager->sfxData = {{"crash", Clip("crash", 0.5f), 1.0f}, {"gem", Clip("gem", 0.5f), 0.25f}};
    a.manager->PlayBGM(0);
    a.Run(0.6);
    a.manager->PlaySFX(1);
    a.manager->PlaySFX(1);
    a.manager->PlaySFX(0);
    a.manager->PlaySFX(2);  // no such row
    a.manager->PlaySFX(-1);
    // Two gems and one crash. Playing the same effect twice adds a second voice instead of
    // restarting the first, and the two indexes outside the table add none.
    EXPECT_EQ(a.sfx->voiceCount(), 3);
    EXPECT_EQ(a.Music(), "menu 1.00");
    // Outlasts the 0.5 s effects, so their voices must be gone.
    a.Run(0.6);
    EXPECT_EQ(a.sfx->voiceCount(), 0);
    a.manager->PlayBGM(3);  // no such row: nothing changes
    EXPECT_EQ(a.manager->currentBGMIndex(), 0);
}

TEST(AudioManager, TheMuteSwitchSilencesTheMasterOutputAndSurvivesARestart) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string dir = std::filesystem::temp_directory_path() / ("sb-mute-" + std::to_string(::getpid()));
    struct Case {
        const char* stored;  // nullptr: a fresh install
        bool muted;
    };
    // Only a stored 1 means muted. A missing value, 0 and even 2 leave the sound on.
    for (const Case c : {Case{nullptr, false}, Case{"0", false}, Case{"1", true}, Case{"2", false}}) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        sb::ApplicationInfo info;
        info.dataPath = dir;
        if (c.stored) {
            // This world exists only to store the value. It is gone before the first launch opens
            // the same folder.
            sb::World w(info);
            w.prefs().SetInt(GAudioManager::kMuteKey, std::atoi(c.stored));
            ASSERT_TRUE(w.prefs().Save());
        }
        bool muted = c.muted;
        // Each launch toggles the switch once, so the next must start in the opposite state. A
        // stored 1 gives muted, on, muted.
        for (int launch = 0; launch < 3; ++launch) {
            // A new world over the same data folder stands for the restart. The previous one was
            // destroyed at the end of the last pass, so the state can carry over only through the
            // folder.
            Audio a({Row(eGBGMPlayerType::Random, {Clip("menu")})}, info);
            EXPECT_EQ(a.manager->IsMute(), muted) << "launch " << launch;
            EXPECT_EQ(a.world.audio().masterVolume(), muted ? 0.0f : 1.0f);
            a.manager->PlayBGM(0);
            a.Run(0.6);
            // Mute acts on the master output only: the music keeps playing at its own volume.
            EXPECT_EQ(a.Music(), "menu 1.00");
            a.manager->ToggleMute();
            muted = !muted;
            EXPECT_EQ(a.world.audio().masterVolume(), muted ? 0.0f : 1.0f);
            // The fallback of -1 tells a missing key apart from a stored 0.
            EXPECT_EQ(a.world.prefs().GetInt(GAudioManager::kMuteKey, -1), muted ? 1 : 0);
            a.world.Frame(kFrame);  // the store reaches the disk at the end of the frame
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
