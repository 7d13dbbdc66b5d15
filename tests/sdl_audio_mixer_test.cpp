// The desktop audio output on a machine that may have no sound card: a missing driver falls back
// to silence with one log line, and SDL's file-writing driver shows what the mixer really plays.
#if SB_HAVE_DESKTOP
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "content/content.h"
#include "content/sounds.h"
#include "engine/sdl/audio_mixer.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "services/GAudioManager.h"
#include "tests/temp_dir.h"

namespace {

using sb::AudioClip;
using sb::AudioSource;
using sb::World;
using sb::Log::Level;

struct MixerTest : ::testing::Test {
    std::vector<std::string> lines;  // warnings and errors
    MixerTest() {
        sb::Log::SetQuiet(true);
        sb::Log::SetSink([this](Level l, std::string_view t) {
            if (l != Level::Info) lines.emplace_back(t);
        });
    }
    ~MixerTest() override {
        sb::Log::SetSink(nullptr);
        sb::Log::SetQuiet(false);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
};

void RunRealTime(World& world, double seconds) {
    const auto step = std::chrono::milliseconds(10);
    for (double t = 0; t < seconds; t += 0.01) {
        world.Frame(0.01);
        std::this_thread::sleep_for(step);
    }
}

TEST_F(MixerTest, AMissingDriverFallsBackToSilenceAndSaysSoOnce) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    World world;
    std::unique_ptr<sb::AudioDevice> device = sb::CreateMixerDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound device"), std::string::npos) << lines[0];
    world.audio().SetDevice(std::move(device));

    // The silent device takes every command without complaint.
    AudioSource& s = world.CreateObject("s").AddComponent<AudioSource>();
    s.SetClip(AudioClip::Synthesize("tone", 0.1f, 22050, 2, [](double t, int) { return std::sin(t * 3000.0); }));
    s.SetLoop(true);
    s.Play();
    s.PlayOneShot(s.clip(), 0.5f);
    RunRealTime(world, 0.05);
    s.Pause();
    s.UnPause();
    s.SetLoop(false);
    RunRealTime(world, 0.15);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(lines.size(), 1u);
}

// With no sound card and no sound server there is no device at all: no mixing thread, no clip is
// converted, and closing waits for nothing.
TEST_F(MixerTest, NothingToPlayOnMeansNoDevice) {
    struct stat st {};
    if (::stat("/dev/snd", &st) == 0) GTEST_SKIP() << "this machine has sound cards";
    const std::string runtime = sb::test::TempDir("sb-no-sound-");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = oldRuntime ? oldRuntime : "";
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("PULSE_SERVER");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_FALSE(sb::CreateMixerDevice());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound card or sound server"), std::string::npos) << lines[0];
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    if (oldRuntime)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ::rmdir(runtime.c_str());
}

// Reads interleaved 16-bit stereo as written by the driver.
std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Index range [first, last] of the stereo frames whose left sample exceeds `threshold`; -1 when none.
void SoundedFrames(const std::vector<int16_t>& s, int threshold, long& first, long& last) {
    first = last = -1;
    for (std::size_t f = 0; f * 2 + 1 < s.size(); ++f)
        if (std::abs(s[f * 2]) > threshold) {
            if (first < 0) first = static_cast<long>(f);
            last = static_cast<long>(f);
        }
}

TEST_F(MixerTest, TheFileDriverReceivesTheWholeClipAtItsFinalGain) {
    const std::string dir = sb::test::TempDir("sb-mixer-");
    const std::string file = dir + "/out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    constexpr double kSeconds = 0.3;
    constexpr int kOutputRate = 44100;  // what the device asks for; the file driver grants it
    {
        World world;
        std::unique_ptr<sb::AudioDevice> device = sb::CreateMixerDevice();
        ASSERT_TRUE(device);
        EXPECT_TRUE(lines.empty()) << lines[0];
        world.audio().SetDevice(std::move(device));
        world.audio().SetMasterVolume(0.5f);

        // Half the output rate, mono: the device converts rate and channels.
        AudioSource& s = world.CreateObject("s").AddComponent<AudioSource>();
        s.SetClip(AudioClip::Synthesize("tone", static_cast<float>(kSeconds), 22050, 1,
                                        [](double t, int) { return std::sin(2 * M_PI * 441 * t); }));
        s.SetVolume(0.5f);
        s.Play();
        RunRealTime(world, kSeconds);
        // The driver writes in real time: wait until the sound is followed by silence in the file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const std::vector<int16_t> now = ReadSamples(file);
            long first, last;
            SoundedFrames(now, 100, first, last);
            if (last >= 0 && static_cast<long>(now.size() / 2) > last + kOutputRate / 10) break;
            if (std::chrono::steady_clock::now() > deadline) break;
            RunRealTime(world, 0.05);
        }
    }  // closing the device closes the file

    const std::vector<int16_t> samples = ReadSamples(file);
    long first, last;
    SoundedFrames(samples, 100, first, last);
    ASSERT_GE(first, 0) << "nothing audible was written";
    // The whole clip, converted to the output rate, and nothing cut off its end.
    const double expectedFrames = kSeconds * kOutputRate;
    EXPECT_NEAR(static_cast<double>(last - first + 1), expectedFrames, expectedFrames * 0.01);
    // Gain 0.5 (source) x 0.5 (master) on a full-scale sine; mono reaches both channels alike.
    int peakLeft = 0, peakRight = 0;
    for (std::size_t f = 0; f * 2 + 1 < samples.size(); ++f) {
        peakLeft = std::max(peakLeft, std::abs(static_cast<int>(samples[f * 2])));
        peakRight = std::max(peakRight, std::abs(static_cast<int>(samples[f * 2 + 1])));
    }
    EXPECT_NEAR(peakLeft / 32767.0, 0.25, 0.01);
    EXPECT_EQ(peakRight, peakLeft);
    std::remove(file.c_str());
    ::rmdir(dir.c_str());
}

// Muting and unmuting change the master volume at once; the mixer spreads the step over a few
// milliseconds, so the output never jumps from full to silence within a sample (a tick).
TEST_F(MixerTest, MutingAndUnmutingRampTheOutputOverAFewMilliseconds) {
    const std::string dir = sb::test::TempDir("sb-mixer-");
    const std::string file = dir + "/out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    constexpr int kLevel = 16384;  // a constant half-scale signal: every jump shows
    auto full = [](int v) { return std::abs(v - kLevel) <= 2; };
    // The first frame at full level, the first silent one after it, and the first at full level
    // after that, each with at least `tail` frames after the last; false until the file holds them.
    auto phases = [&](const std::vector<int16_t>& s, std::size_t tail, std::size_t(&at)[3]) {
        int phase = 0;
        for (std::size_t f = 0; f * 2 < s.size(); ++f) {
            const int v = s[f * 2];
            if (phase < 3 && (phase == 1 ? v == 0 : full(v))) at[phase++] = f;
        }
        return phase == 3 && s.size() / 2 > at[2] + tail;
    };
    {
        World world;
        world.audio().SetDevice(sb::CreateMixerDevice());
        AudioSource& s = world.CreateObject("s").AddComponent<AudioSource>();
        s.SetClip(AudioClip::Synthesize("level", 0.5f, 44100, 2, [](double, int) { return kLevel / 32767.0; }));
        s.SetLoop(true);
        s.Play();
        RunRealTime(world, 0.15);
        world.audio().SetMasterVolume(0);
        RunRealTime(world, 0.15);
        world.audio().SetMasterVolume(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::size_t at[3];
        do RunRealTime(world, 0.05);
        while (!phases(ReadSamples(file), 2205, at) && std::chrono::steady_clock::now() < deadline);
    }
    const std::vector<int16_t> out = ReadSamples(file);
    std::size_t at[3];
    ASSERT_TRUE(phases(out, 2205, at)) << "full level, silence and full level again were written";
    int largestStep = 0;
    long down = 0, up = 0;  // frames strictly between full level and silence, each way
    for (std::size_t f = at[0]; f < at[2] + 2205; ++f) {
        const int v = out[f * 2];
        EXPECT_EQ(out[f * 2 + 1], v) << "both channels alike";
        largestStep = std::max(largestStep, std::abs(out[f * 2 + 2] - v));
        if (v > 0 && !full(v)) ++(f < at[1] ? down : up);
    }
    EXPECT_LE(largestStep, kLevel / 100) << "no tick";
    EXPECT_GT(down, 100);  // a few milliseconds: 2.3 ms or more
    EXPECT_LT(down, 441);  // and at most 10 ms
    EXPECT_GT(up, 100);
    EXPECT_LT(up, 441);
    std::remove(file.c_str());
    ::rmdir(dir.c_str());
}

// The game scene's real output through SDL's file-writing driver: the music and effects are heard
// at healthy levels without reaching full scale, and the saved mute silences every sample.
// A clip already in the output's layout (16-bit at 44.1 kHz, stereo) keeps only 16-bit samples
// once a device has it, and is played from them, also by a device opened after the first closed.
TEST_F(MixerTest, AClipInTheOutputsLayoutKeepsOnlyItsSixteenBitSamples) {
    const std::string dir = sb::test::TempDir("sb-mixer-");
    const std::string file = dir + "/out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    const sb::AudioClipPtr clip = AudioClip::Synthesize(
        "loop", 0.3f, 44100, 2, [](double t, int c) { return (c == 0 ? 0.5 : -0.25) * std::sin(2 * M_PI * 441 * t); });
    const std::vector<float> floats = clip->samples();
    {
        std::unique_ptr<sb::AudioDevice> first = sb::CreateMixerDevice();
        ASSERT_TRUE(first);
        first->Prepare(clip);
    }
    EXPECT_TRUE(clip->samples().empty());
    ASSERT_EQ(clip->samples16().size(), floats.size());
    for (std::size_t i = 0; i < floats.size(); i += 97) EXPECT_NEAR(clip->samples16()[i], floats[i] * 32767, 0.5) << i;

    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        World world;
        world.audio().SetDevice(sb::CreateMixerDevice());
        AudioSource& s = world.CreateObject("s").AddComponent<AudioSource>();
        s.SetClip(clip);
        s.Play();
        RunRealTime(world, 0.3);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const std::vector<int16_t> now = ReadSamples(file);
            long from, to;
            SoundedFrames(now, 100, from, to);
            if (to >= 0 && static_cast<long>(now.size() / 2) > to + 4410) break;
            if (std::chrono::steady_clock::now() > deadline) break;
            RunRealTime(world, 0.05);
        }
    }
    const std::vector<int16_t> out = ReadSamples(file);
    long from, to;
    SoundedFrames(out, 100, from, to);
    ASSERT_GE(from, 0) << "nothing audible was written";
    EXPECT_NEAR(static_cast<double>(to - from + 1), 0.3 * 44100, 0.3 * 44100 * 0.01);
    int peakLeft = 0, peakRight = 0;
    for (std::size_t f = 0; f * 2 + 1 < out.size(); ++f) {
        peakLeft = std::max(peakLeft, std::abs(static_cast<int>(out[f * 2])));
        peakRight = std::max(peakRight, std::abs(static_cast<int>(out[f * 2 + 1])));
    }
    EXPECT_NEAR(peakLeft, 0.5 * 32767, 200);
    EXPECT_NEAR(peakRight, 0.25 * 32767, 200);
}

TEST_F(MixerTest, TheGamesOutputIsSilentWhenMutedAndHeardWhenNot) {
    const std::string dir = sb::test::TempDir("sb-game-audio-");
    const std::string file = dir + "/out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    sb::content::WaitForSounds();  // the clips are heard from the first frame
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "sound on");
        {
            sb::ApplicationInfo info;
            info.dataPath = dir;
            World world(info);
            world.prefs().SetInt("Audio.Mute", muted ? 1 : 0);
            std::unique_ptr<sb::AudioDevice> device = sb::CreateMixerDevice();
            ASSERT_TRUE(device);
            world.audio().SetDevice(std::move(device));
            sb::content::Register(world);
            ASSERT_TRUE(world.LoadScene("Game"));
            RunRealTime(world, 0.3);  // the menu music fades in
            GAudioManager* audio = GAudioManager::instance();
            ASSERT_TRUE(audio);
            EXPECT_EQ(audio->IsMute(), muted);
            for (int sfx = 0; sfx < 4; ++sfx) audio->PlaySFX(sfx);
            RunRealTime(world, 0.9);
        }
        const std::vector<int16_t> samples = ReadSamples(file);
        ASSERT_GT(samples.size(), 44100u);  // about a second of stereo was written
        int peak = 0;
        double sum = 0;
        for (int16_t v : samples) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            sum += static_cast<double>(v) * v;
        }
        const double rms = std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
        if (muted) {
            EXPECT_EQ(peak, 0);
        } else {
            std::printf("game output: peak %.1f dBFS, rms %.1f dBFS\n", 20 * std::log10(peak / 32768.0),
                        20 * std::log10(rms));
            EXPECT_GT(rms, 0.02);           // well above -34 dBFS over the whole second
            EXPECT_LT(peak, 32767 * 0.95);  // music and every effect at once stay below full scale
        }
        std::remove(file.c_str());
    }
    ::rmdir(dir.c_str());
}

}  // namespace
#endif
