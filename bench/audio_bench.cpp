// The audio service's per-frame cost with every voice busy (music fading, effects replacing each
// other), and the cost of saving the preferences store (write, flush to disk, rename).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bench/alloc_counter.h"
#include "engine/audio_device.h"
#include "platform/engine.h"
#include "platform/prefs.h"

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
