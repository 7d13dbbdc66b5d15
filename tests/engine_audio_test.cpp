// The audio service headless: sources play for their clip's length in unscaled time, loops,
// pause and stop, one-shots and the voice limit, what an output device is told, and bad clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio_device.h"
#include "platform/engine.h"

namespace {

using sb::Audio;
using sb::AudioClip;
using sb::AudioClipPtr;
using sb::AudioSource;
using sb::World;
using sb::Log::Level;

// One second is exactly 8 of these frames, so a position after n frames is n * 0.125 with no
// rounding error and EXPECT_EQ works on it. A step such as 0.1 would drift and make the tests need
// tolerances.
constexpr double kFrame = 0.125;  // exact in binary, so positions compare exactly

// Use lengths that are multiples of kFrame where a test checks the frame a clip ends in. At 800 Hz
// mono, 1.0 second is 800 samples and 0.25 seconds is 200.
AudioClipPtr Clip(const char* name, float seconds) {
    return AudioClip::Synthesize(name, seconds, 800, 1, [](double t, int) { return std::sin(t * 2000.0); });
}

// What a device was told: every command and the gain each voice was last given. Kept by the test,
// so that it outlives the device it records.
struct DeviceRecord {
    // Fields a call has no value for hold fillers: voice is -1 for "prepare", and offset is 0 for
    // everything but "start". Read loop only from "start" or "loop", and volume only from "start"
    // or "volume".
    struct Command {
        std::string op;
        int voice;
        double offset;
        bool loop;
        float volume;
    };
    std::vector<Command> commands;
    // Kept after a voice stops, so a value here says nothing about whether the voice still sounds;
    // check playing for that.
    float gain[Audio::kMaxVoices] = {};
    // Set by Start and cleared by Stop and Finished. Pause leaves it alone, so a paused voice
    // still counts in Playing().
    bool playing[Audio::kMaxVoices] = {};

    // Counts since the device was installed. A test that wants the effect of one step takes the
    // count before and after it and compares the difference.
    int Count(const std::string& op) const {
        int n = 0;
        for (const Command& c : commands) n += c.op == op;
        return n;
    }
    int Playing() const {
        int n = 0;
        for (bool p : playing) n += p;
        return n;
    }
};

// The world's audio service owns this object through a unique_ptr and may drop it at any
// SetDevice, so what it hears goes straight into a record it only refers to.
class RecordingDevice final : public sb::AudioDevice {
public:
    explicit RecordingDevice(DeviceRecord& r) : r_(r) {}

    void Prepare(const AudioClipPtr&) override { r_.commands.push_back({"prepare", -1, 0, false, 0}); }
    void Start(int voice, const AudioClipPtr&, double offsetSeconds, bool loop, float volume) override {
        r_.commands.push_back({"start", voice, offsetSeconds, loop, volume});
        r_.gain[voice] = volume;
        r_.playing[voice] = true;
    }
    void SetVolume(int voice, float volume) override {
        r_.commands.push_back({"volume", voice, 0, false, volume});
        r_.gain[voice] = volume;
    }
    void SetLoop(int voice, bool loop) override { r_.commands.push_back({"loop", voice, 0, loop, 0}); }
    void Pause(int voice) override { r_.commands.push_back({"pause", voice, 0, false, 0}); }
    void Resume(int voice) override { r_.commands.push_back({"resume", voice, 0, false, 0}); }
    void Stop(int voice) override {
        r_.commands.push_back({"stop", voice, 0, false, 0});
        r_.playing[voice] = false;
    }
    // Recorded under its own name so that a test can tell a voice that ran out by itself from one
    // that was cut off with Stop.
    void Finished(int voice) override {
        r_.commands.push_back({"finished", voice, 0, false, 0});
        r_.playing[voice] = false;
    }

private:
    DeviceRecord& r_;
};

struct AudioTest : ::testing::Test {
    // A deque and not a vector: emplace_back at its end leaves existing elements where they are,
    // so the references held by tests and by an earlier RecordingDevice stay valid when a second
    // device is installed.
    std::deque<DeviceRecord> devices;  // before the world: its devices record until it is gone
    World world;
    std::vector<std::string> warnings;  // warnings and errors
    AudioClipPtr second = Clip("second", 1.0f);

    AudioTest() {
        sb::Log::SetQuiet(true);
        sb::Log::SetSink([this](Level l, std::string_view t) {
            if (l != Level::Info) warnings.emplace_back(t);
        });
    }
    // The sink captures this, so it has to go before the members do. The warnings vector is
    // declared after the world and is destroyed first; a message logged while the world is torn
    // down would otherwise be appended to a dead vector.
    ~AudioTest() override {
        sb::Log::SetSink(nullptr);
        sb::Log::SetQuiet(false);
    }

    // Makes a new object at each call, even for a name already in use. A null clip means the
    // one-second default, so this helper cannot give a source without a clip.
    AudioSource& Source(const char* name, const AudioClipPtr& clip = nullptr) {
        AudioSource& s = world.CreateObject(name).AddComponent<AudioSource>();
        s.SetClip(clip ? clip : second);
        return s;
    }
    // Replaces the device in use. The record of the former one stays in the deque, so a test can
    // still check what the old device was told as it was let go.
    DeviceRecord& InstallDevice() {
        DeviceRecord& r = devices.emplace_back();
        world.audio().SetDevice(std::make_unique<RecordingDevice>(r));
        return r;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Frame(kFrame);
    }
};

TEST_F(AudioTest, ASourcePlaysForItsClipsLengthInUnscaledTime) {
    for (const float scale : {1.0f, 0.0f, 0.25f, 4.0f}) {
        SCOPED_TRACE(scale);
        // The time scale must not matter: at scale 0 scaled time stands still and at 4 it runs
        // four times as fast, yet the clip has to end after the same 8 frames in each round.
        world.time().timeScale = scale;
        AudioSource& s = Source("s");
        s.Play();
        EXPECT_TRUE(s.isPlaying());
        Run(3);
        EXPECT_EQ(s.time(), 0.375f);
        Run(4);
        EXPECT_TRUE(s.isPlaying());
        EXPECT_EQ(s.time(), 0.875f);
        Run(1);  // one second of real time has passed
        EXPECT_FALSE(s.isPlaying());
        // A clip that has played out reads as position 0, not as its length, and gives its voice
        // back.
        EXPECT_EQ(s.time(), 0.0f);
        EXPECT_EQ(s.voiceCount(), 0);
        world.Destroy(&s.gameObject());
    }
}

// A sound started during a frame begins at that frame's end, whether it started before or after
// the audio service advanced in that frame.
class PlaysInAFrameHook : public sb::Component {
public:
    AudioSource* source = nullptr;
    bool late = false;

protected:
    void OnFrame() override {
        if (!late) Once();
    }
    void OnLateFrame() override {
        if (late) Once();
    }

private:
    // Clears source so that the clip is started once. If it were started again in the second
    // frame, the position would be 0 there and not 0.125.
    void Once() {
        if (source) source->Play();
        source = nullptr;
    }
};

TEST_F(AudioTest, ASoundStartedInAFrameCountsFromThatFramesEnd) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late frame hook" : "frame hook");
        AudioSource& s = Source("s");
        PlaysInAFrameHook& hook = s.gameObject().AddComponent<PlaysInAFrameHook>();
        hook.source = &s;
        hook.late = late;
        // The frame lasts 0.125 seconds, but the sound began inside it and gets none of that time.
        // Counting it would make the position depend on whether the frame hook or the late frame
        // hook had called Play.
        Run(1);
        ASSERT_TRUE(s.isPlaying());
        EXPECT_EQ(s.time(), 0.0f);
        Run(1);
        EXPECT_EQ(s.time(), 0.125f);
        world.Destroy(&s.gameObject());
    }
}

TEST_F(AudioTest, ALoopKeepsGoingAndEndsItsPassWhenTurnedOff) {
    AudioSource& s = Source("s");
    s.SetLoop(true);
    s.Play();
    Run(20);  // 2.5 passes
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.5f);
    // Turning the loop off does not cut the sound. It stands at 0.5 in its third pass, so three
    // frames bring it to 0.875 and the fourth to the end at 1.0.
    s.SetLoop(false);
    Run(3);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.875f);
    Run(1);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, PauseFreezesThePositionAndUnPauseResumesIt) {
    AudioSource& s = Source("s");
    s.Play();
    Run(3);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    // Ten frames are 1.25 seconds, longer than the whole clip, so a position that still advanced
    // could not go unnoticed. The paused clip keeps its voice meanwhile, which is why the count
    // below is 1.
    Run(10);
    EXPECT_EQ(s.time(), 0.375f);
    EXPECT_EQ(s.voiceCount(), 1);
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    Run(4);
    EXPECT_EQ(s.time(), 0.875f);
    Run(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(s.isPaused());
    s.UnPause();  // nothing is paused: stays silent
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, StopResetsAndNothingButPlayStartsAgain) {
    struct Case {
        const char* what;
        bool pauseFirst;
    };
    for (const Case c : {Case{"stop while playing", false}, Case{"stop while paused", true}}) {
        SCOPED_TRACE(c.what);
        AudioSource& s = Source("s");
        s.Play();
        // Adds a second voice, to show that Stop ends the source's one-shots along with its main
        // clip: the voice count drops from 2 to 0.
        s.PlayOneShot(second);
        Run(2);
        if (c.pauseFirst) s.Pause();
        s.Stop();
        EXPECT_FALSE(s.isPlaying());
        EXPECT_FALSE(s.isPaused());
        EXPECT_EQ(s.time(), 0.0f);
        EXPECT_EQ(s.voiceCount(), 0);
        // Stop also forgets the pause. If it did not, this call would bring back the clip that was
        // stopped while paused.
        s.UnPause();
        Run(1);
        EXPECT_FALSE(s.isPlaying());
        s.Play();
        Run(1);
        EXPECT_EQ(s.time(), 0.125f);
        // Play while playing starts over.
        s.Play();
        EXPECT_EQ(s.time(), 0.0f);
        // The restarted clip replaces its former self; a count of 2 would mean that the first run
        // was still sounding.
        EXPECT_EQ(s.voiceCount(), 1);
        world.Destroy(&s.gameObject());
    }
}

TEST_F(AudioTest, OneShotsOverlapWithoutMovingTheMainClip) {
    AudioSource& s = Source("s");
    const AudioClipPtr blip = Clip("blip", 0.25f);
    s.Play();
    Run(2);
    // Each blip lasts two frames and takes a voice of its own, so with the main clip there are 3 +
    // 1 = 4. After one frame they are halfway through, and after two they are gone.
    for (int i = 0; i < 3; ++i) s.PlayOneShot(blip, 0.5f);
    EXPECT_EQ(s.voiceCount(), 4);
    EXPECT_EQ(s.time(), 0.25f);
    Run(1);
    EXPECT_EQ(s.voiceCount(), 4);
    Run(1);  // the blips have played out; the main clip went on
    EXPECT_EQ(s.voiceCount(), 1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.5f);

    // One-shots alone do not make the source "playing".
    AudioSource& fx = Source("fx");
    fx.PlayOneShot(blip);
    EXPECT_EQ(fx.voiceCount(), 1);
    EXPECT_FALSE(fx.isPlaying());
    // A null clip is ignored and takes no voice.
    fx.PlayOneShot(nullptr);
    EXPECT_EQ(fx.voiceCount(), 1);
}

TEST_F(AudioTest, OneShotsStayWithinTheVoiceLimitAndNeverCutAMainClip) {
    DeviceRecord& device = InstallDevice();
    AudioSource& music = Source("music");
    music.SetLoop(true);
    music.Play();
    AudioSource& fx = Source("fx");
    const AudioClipPtr longFx = Clip("long", 5.0f);
    // The music holds one voice, so kMaxVoices - 1 one-shots find a free one and the other
    // kMaxVoices + 1 each push out an older one. With a limit of 4, say, 8 one-shots would mean 3
    // that fit and 5 stops. The clip lasts 5 seconds, so none of them ends by itself during the
    // test.
    for (int i = 0; i < Audio::kMaxVoices * 2; ++i) fx.PlayOneShot(longFx);
    Run(1);
    EXPECT_EQ(world.audio().activeVoices(), Audio::kMaxVoices);
    // Each one-shot over the limit replaced the oldest one: the first one-shot went first.
    ASSERT_EQ(device.Count("stop"), Audio::kMaxVoices + 1);
    // The result is used without comparing it with end(), since the ASSERT above has shown that
    // there are stops. Command 0 is the start of the music and command 1 that of the first
    // one-shot, whose voice must be the first to be stopped.
    const auto firstStop = std::find_if(device.commands.begin(), device.commands.end(),
                                        [](const DeviceRecord::Command& c) { return c.op == "stop"; });
    EXPECT_EQ(firstStop->voice, device.commands[1].voice);
    EXPECT_EQ(device.Playing(), Audio::kMaxVoices);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(fx.voiceCount(), Audio::kMaxVoices - 1);

    // A main clip takes the place of the oldest one-shot.
    AudioSource& voice = Source("voice");
    voice.Play();
    EXPECT_TRUE(voice.isPlaying());
    // One less than before: the music and the new main clip now hold two voices. Pushing out a
    // one-shot is normal running, so no warning is logged for it.
    EXPECT_EQ(fx.voiceCount(), Audio::kMaxVoices - 2);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioTest, WhenEveryVoicePlaysAMainClipAnotherIsRefusedWithOneWarning) {
    std::vector<AudioSource*> sources;
    for (int i = 0; i < Audio::kMaxVoices; ++i) {
        sources.push_back(&Source("s"));
        sources.back()->Play();
    }
    AudioSource& late = Source("late");
    // No voice holds a one-shot that could give way, so both this call and the one-shot after it
    // are refused. They share a single warning, so that a source that keeps trying does not flood
    // the log.
    late.Play();
    late.PlayOneShot(second);
    EXPECT_FALSE(late.isPlaying());
    EXPECT_EQ(late.voiceCount(), 0);
    EXPECT_EQ(warnings.size(), 1u);
    for (AudioSource* s : sources) EXPECT_TRUE(s->isPlaying());
    // Being refused leaves no mark on the source: as soon as one voice is free, the same source
    // can play.
    sources[0]->Stop();
    late.Play();
    EXPECT_TRUE(late.isPlaying());
}

TEST_F(AudioTest, DeactivatingStopsEverythingAndOnlyPlayOnEnableRestarts) {
    DeviceRecord& device = InstallDevice();
    struct Case {
        const char* what;
        // Plain function pointers are enough here because the lambdas in the table capture
        // nothing; the source is handed in when the case runs.
        void (*off)(AudioSource&);
        void (*on)(AudioSource&);
    };
    const Case cases[] = {
        {"object deactivated", [](AudioSource& s) { s.gameObject().SetActive(false); },
         [](AudioSource& s) { s.gameObject().SetActive(true); }},
        {"source disabled", [](AudioSource& s) { s.SetEnabled(false); }, [](AudioSource& s) { s.SetEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource& plain = Source("plain");
        AudioSource& automatic = Source("automatic");
        // The source was enabled when it was added, before this flag was set, so the test starts
        // it by hand. The flag has its effect further down, when the source is switched on again.
        automatic.SetPlayOnEnable(true);
        plain.Play();
        plain.PlayOneShot(second);
        automatic.Play();
        Run(3);
        plain.Pause();
        // Both cases use the same device, so the stops of the first case are still in its record
        // during the second.
        const int stopsBefore = device.Count("stop");
        c.off(plain);
        c.off(automatic);
        // Three voices were held: the main clip and the one-shot of plain, and the main clip of
        // automatic. The paused main clip is stopped like the others.
        EXPECT_EQ(device.Count("stop") - stopsBefore, 3);
        EXPECT_EQ(world.audio().activeVoices(), 0);
        EXPECT_FALSE(plain.isPlaying());
        EXPECT_FALSE(plain.isPaused());
        EXPECT_EQ(plain.time(), 0.0f);

        plain.Play();  // inactive: nothing plays
        Run(1);
        EXPECT_EQ(world.audio().activeVoices(), 0);

        c.on(plain);
        c.on(automatic);
        EXPECT_FALSE(plain.isPlaying());
        EXPECT_TRUE(automatic.isPlaying());
        EXPECT_EQ(automatic.time(), 0.0f);
        // Only automatic is back. The one-shot of plain is not restored, and neither is the clip
        // that was paused.
        EXPECT_EQ(world.audio().activeVoices(), 1);
        world.Destroy(&plain.gameObject());
        world.Destroy(&automatic.gameObject());
        EXPECT_EQ(world.audio().activeVoices(), 0);
        EXPECT_EQ(device.Playing(), 0);
    }
    // Playing while inactive is a fault of the caller: one warning per source.
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(AudioTest, TheDeviceGetsFinalGainsFromMasterVolumeSourceVolumeMuteAndScale) {
    DeviceRecord& device = InstallDevice();
    AudioSource& s = Source("s");
    // The main clip lasts one second and this test runs for 11 frames, or 1.375 seconds. Without
    // the loop its voice would end partway through; the one-shot of 10 seconds lasts long enough
    // by itself.
    s.SetLoop(true);
    s.Play();
    s.PlayOneShot(Clip("long", 10.0f), 0.5f);
    ASSERT_EQ(device.Count("start"), 2);
    // The main clip was started first, so the first command carries its voice and the second that
    // of the one-shot.
    const int mainVoice = device.commands[0].voice;
    const int shotVoice = device.commands[1].voice;
    struct Case {
        float master;
        float volume;
        bool mute;
        float mainGain;
        float shotGain;
    };
    // The main gain is master times source volume, and the one-shot's is that times its own 0.5:
    // 0.5 * 0.8 gives 0.4 and 0.2. In the row with 2 and 3 the one-shot still gets 0.5, so the
    // limit of 1 applies before its scale. Negative values and NaN count as 0. The rows run one
    // after another on the same two voices, so a row after a silent one also shows that the sound
    // comes back.
    const Case cases[] = {
        {1.0f, 1.0f, false, 1.0f, 0.5f},     {0.5f, 0.8f, false, 0.4f, 0.2f},
        {0.0f, 0.8f, false, 0.0f, 0.0f},     {1.0f, 0.8f, true, 0.0f, 0.0f},
        {1.0f, 0.25f, false, 0.25f, 0.125f}, {2.0f, 3.0f, false, 1.0f, 0.5f},  // clamped to 1
        {-1.0f, 0.5f, false, 0.0f, 0.0f},    {std::numeric_limits<float>::quiet_NaN(), 1.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "master " << c.master << " volume " << c.volume << " mute " << c.mute);
        world.audio().SetMasterVolume(c.master);
        s.SetVolume(c.volume);
        s.SetMute(c.mute);
        Run(1);
        EXPECT_FLOAT_EQ(device.gain[mainVoice], c.mainGain);
        EXPECT_FLOAT_EQ(device.gain[shotVoice], c.shotGain);
        EXPECT_TRUE(s.isPlaying());  // silence is not stopping
        EXPECT_EQ(s.voiceCount(), 2);
    }
    // Changes reach the device at once, not only at the next frame: a fade's last step (volume 0,
    // then a pause) must be heard as silence.
    struct Change {
        const char* what;
        void (*apply)(World&, AudioSource&);
        float mainGain;
    };
    const Change changes[] = {
        {"master volume", [](World& w, AudioSource&) { w.audio().SetMasterVolume(0.5f); }, 0.5f},
        {"source volume", [](World&, AudioSource& src) { src.SetVolume(0.25f); }, 0.25f},
        {"source mute", [](World&, AudioSource& src) { src.SetMute(true); }, 0.0f},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        world.audio().SetMasterVolume(1.0f);
        s.SetMute(false);
        s.SetVolume(1.0f);
        Run(1);
        // Each change starts from full gain, so the value checked next comes from that change
        // alone. There is no Run between the change and the check, as the frame would hide a late
        // update.
        ASSERT_EQ(device.gain[mainVoice], 1.0f);
        c.apply(world, s);
        EXPECT_FLOAT_EQ(device.gain[mainVoice], c.mainGain);
        EXPECT_FLOAT_EQ(device.gain[shotVoice], c.mainGain * 0.5f);
    }
}

TEST_F(AudioTest, TheDeviceFollowsTheSimulation) {
    DeviceRecord& device = InstallDevice();
    AudioSource& s = Source("s");
    s.Play();
    Run(2);
    s.Pause();
    Run(2);
    s.UnPause();
    s.SetLoop(true);
    s.SetLoop(false);
    // The two frames after the pause add nothing, so the clip has played 2 + 6 = 8 frames here,
    // which is exactly its second.
    Run(6);  // played out
    std::vector<std::string> ops;
    for (const auto& c : device.commands) ops.push_back(c.op);
    // The full list is compared, so a command too many fails as well. The frames between these
    // calls send nothing, and no volume is sent while it stays the same.
    EXPECT_EQ(ops, (std::vector<std::string>{"start", "pause", "resume", "loop", "loop", "finished"}));
    EXPECT_EQ(device.commands.back().voice, device.commands.front().voice);

    // A device installed later picks up what already plays, where it is, paused or not.
    AudioSource& a = Source("a");
    AudioSource& b = Source("b");
    a.SetLoop(true);
    a.Play();
    b.Play();
    Run(3);
    b.Pause();
    a.SetVolume(0.5f);
    // The record of the first device is still in the deque, so both references can be read below.
    DeviceRecord& later = InstallDevice();
    EXPECT_EQ(device.Count("stop"), 2);  // the old device lets go of both
    ASSERT_EQ(later.Count("start"), 2);
    EXPECT_EQ(later.commands[0].offset, 0.375);
    EXPECT_TRUE(later.commands[0].loop);
    EXPECT_EQ(later.commands[0].volume, 0.5f);
    EXPECT_EQ(later.commands[1].offset, 0.375);
    EXPECT_FALSE(later.commands[1].loop);
    // The paused source is started at its position and paused right after, so that a later resume
    // finds a voice to go on with.
    EXPECT_EQ(later.commands[2].op, "pause");
    EXPECT_EQ(later.commands[2].voice, later.commands[1].voice);
}

TEST_F(AudioTest, PreloadedClipsArePreparedOnEveryDevice) {
    world.audio().Preload(second);
    world.audio().Preload(second);
    // A null clip is ignored. Together with the repeated clip above, three calls leave one clip to
    // prepare, and the service remembers it until a device is there.
    world.audio().Preload(nullptr);
    DeviceRecord& device = InstallDevice();
    EXPECT_EQ(device.Count("prepare"), 1);
    world.audio().Preload(Clip("other", 0.5f));
    EXPECT_EQ(device.Count("prepare"), 2);
}

// A deferred clip plays in the simulation from the start; the device hears it from the frame its
// samples arrive, at the position the simulation has reached, paused or held as it stands.
TEST_F(AudioTest, ADeferredClipIsHeardFromWhereItStandsOnceItsSamplesArrive) {
    DeviceRecord& device = InstallDevice();
    // Held as a pointer to a non-const clip because the test calls Complete on it. Rate and length
    // are given up front, so the frame count of 800 * 2.0 = 1600 is known before there are
    // samples.
    const std::shared_ptr<AudioClip> late = AudioClip::CreateDeferred("late", 800, 1, 2.0);
    EXPECT_FALSE(late->ready());
    EXPECT_EQ(late->frameCount(), 1600u);
    EXPECT_EQ(late->lengthSeconds(), 2.0);
    world.audio().Preload(late);
    AudioSource& music = Source("music", late);
    AudioSource& paused = Source("paused", late);
    music.Play();
    paused.Play();
    Run(4);
    paused.Pause();
    music.SetVolume(0.5f);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.time(), 0.5f);
    EXPECT_TRUE(device.commands.empty());  // nothing to hear yet, and nothing prepared

    // The announced length wins over the number of samples delivered. The 100 samples are limited
    // to 1.0 and the other 1500 are filled with silence, so positions and end times worked out
    // earlier stay right.
    late->Complete(std::vector<float>(100, 2.0f));  // too short and out of range
    ASSERT_TRUE(late->ready());
    EXPECT_EQ(late->samples().size(), 1600u);
    EXPECT_EQ(late->samples()[0], 1.0f);
    EXPECT_EQ(late->samples()[100], 0.0f);
    late->Complete(std::vector<float>(1600, 0.5f));  // once only
    EXPECT_EQ(late->samples()[0], 1.0f);
    // The samples are picked up in this frame and not inside Complete. The playing source moves
    // from 0.5 to 0.625 in the same frame, and that is the offset the device gets. Command 0 is
    // the prepare, command 1 the start of music and command 2 that of paused.
    Run(1);
    ASSERT_EQ(device.Count("prepare"), 1);
    ASSERT_EQ(device.Count("start"), 2);
    EXPECT_EQ(device.commands[1].offset, 0.625);  // the playing one went on
    EXPECT_EQ(device.commands[2].offset, 0.5);    // the paused one stood still
    // The volume was changed before the device knew the voice, so the start has to carry the
    // current value.
    EXPECT_EQ(device.gain[device.commands[1].voice], 0.5f);
    EXPECT_EQ(device.Count("pause"), 1);
    // The music has 1.375 seconds left and this runs 2.5, so it ends. The other source is still
    // paused, which is why just one voice is reported as finished.
    Run(20);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(device.Count("finished"), 1);

    // Stopping a voice the device never heard tells the device nothing.
    const std::shared_ptr<AudioClip> never = AudioClip::CreateDeferred("never", 800, 1, 1.0);
    AudioSource& quiet = Source("quiet", never);
    // Every command from here on would be one for a voice that was never started on the device.
    const std::size_t before = device.commands.size();
    quiet.Play();
    quiet.SetVolume(0.2f);
    quiet.Pause();
    quiet.Stop();
    Run(2);
    EXPECT_EQ(device.commands.size(), before);
}

// A deferred clip asks for its samples once, and only when a device needs them: when it is
// preloaded or played with a device installed, or a device arrives while it is preloaded or
// playing. Without a device it plays by its length alone.
TEST_F(AudioTest, ADeferredClipAsksForItsSamplesOnlyWhenADeviceNeedsThem) {
    struct Case {
        const char* name;
        bool deviceFirst;
        bool preload;
        bool play;
        bool completeFirst;
        int requests;
    };
    const Case cases[] = {
        {"preloaded with a device", true, true, false, false, 1},
        {"played with a device", true, false, true, false, 1},
        {"preloaded and played with a device", true, true, true, false, 1},
        {"preloaded, then a device", false, true, false, false, 1},
        {"playing, then a device", false, false, true, false, 1},
        {"made ready before it was needed", true, true, true, true, 0},
    };
    // Kept outside the loop because each callback holds a reference to its element. A clip
    // preloaded in one round can outlive that round inside the service, and a counter local to the
    // round would be gone by then.
    int counts[std::size(cases)] = {};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each round begins without a device, so that the case alone decides when one arrives.
        world.audio().SetDevice(nullptr);
        int& requests = counts[i];
        const std::shared_ptr<AudioClip> clip =
            AudioClip::CreateDeferred("late", 800, 1, 1.0, [&requests] { ++requests; });
        // An empty list is enough to make the clip ready, and a ready clip has nothing left to ask
        // for, hence the expected count of 0.
        if (c.completeFirst) clip->Complete({});
        if (c.deviceFirst) InstallDevice();
        if (c.preload) world.audio().Preload(clip);
        AudioSource& source = Source(c.name, clip);
        if (c.play) source.Play();
        Run(3);
        if (!c.deviceFirst) {
            EXPECT_EQ(requests, 0);
            if (c.play) {
                EXPECT_GT(source.time(), 0.0f);  // it plays by its length meanwhile
            }
            InstallDevice();
        }
        if (c.play) source.Play();  // played again: still asked once
        Run(1);
        EXPECT_EQ(requests, c.requests);
        source.Stop();
    }
}

// Out of focus every sound holds where it is, one-shots included; pausing and stopping go on
// as usual and what was paused stays paused when the focus returns.
TEST_F(AudioTest, LosingTheFocusHoldsEverySoundWhereItIs) {
    DeviceRecord& device = InstallDevice();
    AudioSource& music = Source("music");
    AudioSource& paused = Source("paused");
    music.Play();
    paused.Play();
    music.PlayOneShot(second);
    Run(2);
    paused.Pause();
    EXPECT_EQ(music.time(), 0.25f);
    world.audio().SetApplicationFocus(false);
    EXPECT_FALSE(world.audio().hasFocus());
    // One pause came from the call on paused and two from losing the focus, for the main clip and
    // the one-shot of music.
    EXPECT_EQ(device.Count("pause"), 3);  // the paused source's voice was paused already
    // Forty frames are 5 seconds, five times the length of these clips; anything not held would
    // have ended.
    Run(40);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.time(), 0.25f);
    EXPECT_EQ(music.voiceCount(), 2);
    // The request is remembered but not passed on: the device gets no resume until the focus is
    // back.
    paused.UnPause();  // heard only once the focus is back
    AudioSource& started = Source("started");
    started.Play();  // starts held
    EXPECT_EQ(device.Count("resume"), 0);
    EXPECT_EQ(device.Count("pause"), 4);
    // Losing the focus is a state and not a count, so one return is enough to undo the two losses.
    world.audio().SetApplicationFocus(false);
    world.audio().SetApplicationFocus(true);
    EXPECT_EQ(device.Count("resume"), 4);  // both of music's, paused's and started's
    Run(2);
    // The position goes on from the held 0.25 by two frames. The source started without focus had
    // stood at 0, so it reaches 0.25.
    EXPECT_EQ(music.time(), 0.5f);
    EXPECT_EQ(started.time(), 0.25f);
}

TEST_F(AudioTest, InvalidClipParametersGiveAnEmptyClipAndOneLogLine) {
    struct Case {
        const char* name;
        AudioClipPtr (*make)(const char* name);
    };
    const Case cases[] = {
        {"zero rate", [](const char* n) { return AudioClip::Create(n, 0, 1, std::vector<float>(100, 0.5f)); }},
        {"negative rate", [](const char* n) { return AudioClip::Create(n, -44100, 1, std::vector<float>(100)); }},
        {"huge rate", [](const char* n) { return AudioClip::Create(n, 100000000, 1, std::vector<float>(100)); }},
        {"no channels", [](const char* n) { return AudioClip::Create(n, 44100, 0, std::vector<float>(100)); }},
        {"negative channels", [](const char* n) { return AudioClip::Create(n, 44100, -2, std::vector<float>(100)); }},
        {"nine channels", [](const char* n) { return AudioClip::Create(n, 44100, 9, std::vector<float>(90)); }},
        {"synthesized, negative length",
         [](const char* n) { return AudioClip::Synthesize(n, -1.0f, 44100, 1, [](double, int) { return 0.5; }); }},
        {"synthesized, length not a number",
         [](const char* n) {
             return AudioClip::Synthesize(n, std::nanf(""), 44100, 1, [](double, int) { return 0.5; });
         }},
        {"synthesized, infinite length",
         [](const char* n) {
             return AudioClip::Synthesize(n, std::numeric_limits<float>::infinity(), 44100, 1,
                                          [](double, int) { return 0.5; });
         }},
        // Would need terabytes: refused before anything is allocated.
        {"synthesized, far too long",
         [](const char* n) { return AudioClip::Synthesize(n, 1e9f, 44100, 2, [](double, int) { return 0.5; }); }},
        {"synthesized, too many samples",
         [](const char* n) {
             // The rate itself is at its limit, so the clip is refused for its total of 500
             // seconds times the rate times 8 channels.
             return AudioClip::Synthesize(n, 500.0f, AudioClip::kMaxSampleRate, 8, [](double, int) { return 0.5; });
         }},
        {"synthesized, zero rate",
         [](const char* n) { return AudioClip::Synthesize(n, 1.0f, 0, 1, [](double, int) { return 0.5; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the size of 1 checked below counts only the line this
        // clip has logged.
        warnings.clear();
        const AudioClipPtr clip = c.make(c.name);
        // Bad parameters give an empty clip and not a null pointer. Its rate and channel count are
        // still at least 1, so code that divides by them has no special case to handle.
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->frameCount(), 0u);
        EXPECT_EQ(clip->length(), 0.0f);
        EXPECT_GE(clip->frequency(), 1);
        EXPECT_GE(clip->channels(), 1);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.name), std::string::npos) << warnings[0];
        // An empty clip plays out at once and harms nothing.
        AudioSource& s = Source("s", clip);
        s.Play();
        Run(1);
        EXPECT_FALSE(s.isPlaying());
        world.Destroy(&s.gameObject());
    }
}

TEST_F(AudioTest, SamplesAreKeptInRangeAndWholeFrames) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Five samples on two channels are two whole frames and one sample over, so the last 0.25 is
    // dropped. In the rest -3 becomes -1, 7 becomes 1 and NaN becomes 0, and only the dropped
    // sample is logged. Two frames at 4 Hz last 0.5 seconds.
    const AudioClipPtr clip = AudioClip::Create("edge", 4, 2, {0.5f, -3.0f, 7.0f, nan, 0.25f});
    EXPECT_EQ(clip->samples(), (std::vector<float>{0.5f, -1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(clip->frameCount(), 2u);
    EXPECT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(warnings.size(), 1u);  // the partial frame

    const AudioClipPtr tone =
        AudioClip::Synthesize("tone", 0.5f, 8, 2, [](double t, int ch) { return ch == 0 ? t : -t; });
    ASSERT_EQ(tone->frameCount(), 4u);
    // Samples are interleaved, so index 6 is frame 3 on channel 0 and index 7 the same frame on
    // channel 1. Frame 3 at 8 Hz is t = 3 / 8 = 0.375.
    EXPECT_EQ(tone->samples()[6], 0.375f);
    EXPECT_EQ(tone->samples()[7], -0.375f);
}

}  // namespace
