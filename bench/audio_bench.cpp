// The audio service's per-frame cost with every voice busy (music fading, effects replacing each
// other), the synthesis of the game's sounds, the mixing thread's share of one core while the
// game's music cross-fades and its effects play, and the cost of saving the preferences store
// (write, flush to disk, rename).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <dirent.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/alloc_counter.h"
#include "content/sound_data.h"
#include "content/sounds.h"
#include "engine/audio_device.h"
#include "platform/engine.h"
#include "platform/engine/synth.h"
#include "platform/prefs.h"
#include "services/GAudioManager.h"
#if SB_HAVE_DESKTOP
#include "engine/sdl/audio_mixer.h"
#endif

namespace {

// Takes the commands and does nothing: the service's own cost is what is measured.
class NullDevice final : public sb::AudioDevice {
public:
    void Prepare(const sb::AudioClipPtr&) override {}
    void Start(int, const sb::AudioClipPtr&, double, bool, float) override {}
    void SetVolume(int, float) override {}
    void SetLoop(int, bool) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    void Stop(int) override {}
    void Finished(int) override {}
};

void BM_AudioFrameAllVoicesBusy(benchmark::State& state) {
    sb::World world;
    world.audio().SetDevice(std::make_unique<NullDevice>());
    const auto tone = [](double t, int) { return std::sin(t * 2000.0); };
    const sb::AudioClipPtr music = sb::AudioClip::Synthesize("music", 4.0f, 8000, 2, tone);
    const sb::AudioClipPtr blip = sb::AudioClip::Synthesize("blip", 2.0f, 8000, 1, tone);
    sb::AudioSource& first = world.CreateObject("first").AddComponent<sb::AudioSource>();
    sb::AudioSource& second = world.CreateObject("second").AddComponent<sb::AudioSource>();
    sb::AudioSource& fx = world.CreateObject("fx").AddComponent<sb::AudioSource>();
    for (sb::AudioSource* s : {&first, &second}) {
        s->SetClip(music);
        s->SetLoop(true);
        s->Play();
    }
    for (int i = 0; i < sb::Audio::kMaxVoices; ++i) fx.PlayOneShot(blip, 0.5f);
    world.Frame(1.0 / 60);
    const long long before = sb::bench::Allocations();
    long long frames = 0;
    float fade = 0;
    for (auto _ : state) {
        // A cross-fade's two volume steps and one effect, as a busy game frame has.
        fade = fade >= 1 ? 0 : fade + 0.01f;
        first.SetVolume(fade);
        second.SetVolume(1 - fade);
        fx.PlayOneShot(blip, 0.5f);
        world.audio().Update(1.0f / 60);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(frames));
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_AudioFrameAllVoicesBusy);

// The game's audio manager in a busy stretch: the music cross-fades between the menu and the run
// every 2 s, pauses and resumes with their fades, and an effect plays every quarter second.
void BM_AudioManagerFrame(benchmark::State& state) {
    sb::World world;
    world.audio().SetDevice(std::make_unique<NullDevice>());
    GAudioManager& audio = sb::content::BuildAudio(world);
    world.Frame(1.0 / 60);
    long long frame = 0;
    const auto step = [&] {
        if (frame % 120 == 0) audio.PlayBGM(static_cast<int>(frame / 120 % 2));
        if (frame % 120 == 60) audio.Pause();
        if (frame % 120 == 80) audio.Resume();
        if (frame % 15 == 0) audio.PlaySFX(static_cast<int>(frame / 15 % 4));
        world.Frame(1.0 / 60);
        ++frame;
    };
    for (int i = 0; i < 480; ++i) step();  // warm: every routine frame and voice used once
    const long long before = sb::bench::Allocations();
    const long long start = frame;
    for (auto _ : state) step();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(frame - start));
}
BENCHMARK(BM_AudioManagerFrame);

// Rendering every sound of the game once, on one thread (the worker does the same at start).
void BM_SynthesizeTheGamesSounds(benchmark::State& state) {
    using namespace sb::content;
    namespace synth = sb::synth;
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const sounds::Effect* e : {&sounds::Crash(), &sounds::Gem(), &sounds::Turn(), &sounds::UIConfirm()}) {
            std::vector<float> s = synth::RenderShot(*e->instrument, e->notes, e->bpm, e->seconds, sounds::kRate, 1);
            synth::Normalize(s, sounds::kEffectLevels);
            bytes += static_cast<double>(s.size() * sizeof(float));
        }
        for (const synth::Song* song : {&sounds::MenuSong(), &sounds::GameSong(), &sounds::GameSong2()}) {
            std::vector<float> s = synth::RenderLoop(*song, sounds::kRate, 2);
            synth::Normalize(s, sounds::kMusicLevels);
            bytes += static_cast<double>(s.size() * sizeof(float));
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.counters["clip_MB"] = bytes / 1048576.0;
}
BENCHMARK(BM_SynthesizeTheGamesSounds)->Unit(benchmark::kMillisecond)->Iterations(3);

#if SB_HAVE_DESKTOP
// CPU time the sound library's mixing thread has used, in seconds (-1 when not found).
double AudioThreadSeconds() {
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    double seconds = -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string comm;
        std::getline(std::ifstream(task + "/comm"), comm);
        if (comm.rfind("SDLAudio", 0) != 0) continue;
        unsigned long long ns = 0;
        std::ifstream(task + "/schedstat") >> ns;
        seconds = static_cast<double>(ns) * 1e-9;
    }
    closedir(d);
    return seconds;
}

// The game's audio on SDL's file-writing driver (output to /dev/null, in real time): both music
// loops cross-fading back and forth every 2 s and an effect every 0.25 s. Reports the mixing
// thread's share of one core.
void BM_MixerThreadWhileMusicAndEffectsPlay(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    sb::content::WaitForSounds();
    double share = 0;
    for (auto _ : state) {
        sb::World world;
        world.audio().SetDevice(sb::CreateMixerDevice());
        GAudioManager& audio = sb::content::BuildAudio(world);
        world.Frame(1.0 / 60);
        const double cpu0 = AudioThreadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 360; ++f) {  // 6 s at 60 frames per second
            if (f % 120 == 0) audio.PlayBGM((f / 120) % 2);
            if (f % 15 == 0) audio.PlaySFX(f / 15 % 4);
            world.Frame(1.0 / 60);
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667 * (f + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        share = (AudioThreadSeconds() - cpu0) / wall;
    }
    state.counters["audio_thread_core_pct"] = share * 100;
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
}
BENCHMARK(BM_MixerThreadWhileMusicAndEffectsPlay)->Unit(benchmark::kMillisecond)->Iterations(1);

// Converting a music loop to the output format when it becomes ready: the main thread's one cost
// of a clip's arrival (the device converts each clip once).
void BM_MixerPreparesAMusicLoop(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    sb::content::WaitForSounds();
    const sb::AudioClipPtr& menu = sb::content::Sounds().menuMusic;
    // Float samples to convert, whether or not an earlier device left the clip 16-bit only.
    std::vector<float> floats = menu->samples();
    for (int16_t v : menu->samples16()) floats.push_back(v / 32767.0f);
    {
        std::unique_ptr<sb::AudioDevice> device = sb::CreateMixerDevice();
        for (auto _ : state) {
            state.PauseTiming();
            const sb::AudioClipPtr copy = sb::AudioClip::Create("copy", menu->frequency(), menu->channels(), floats);
            state.ResumeTiming();
            device->Prepare(copy);
        }
        state.counters["clip_seconds"] = menu->length();
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
}
BENCHMARK(BM_MixerPreparesAMusicLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

void BM_PrefsSave(benchmark::State& state) {
    char tmpl[] = "/tmp/sb-prefs-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    {
        sb::Prefs prefs;
        prefs.Open(dir);
        // About the size of the game's store: the fixed keys and one per skin.
        for (int i = 0; i < 19; ++i) prefs.SetInt("SKIN_" + std::to_string(i), 1);
        prefs.SetString("GPromoManager.NextVisit", "2026-12-24 10:30:00");
        int best = 0;
        for (auto _ : state) {
            prefs.SetInt("BEST", ++best);
            benchmark::DoNotOptimize(prefs.Save());
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
