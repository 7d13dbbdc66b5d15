// The screen system in the steady state, on the screens demo scene: an idle frame, a full
// screen change of each animated kind, a button tap and a scored point with its HUD updates,
// with heap allocations per operation.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "characters/PlayerManager.h"
#include "content/content.h"
#include "demos/demos.h"
#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/GStateManager.h"

namespace {

struct Demo {
    sb::World world;
    GStateManager* mgr = nullptr;
    static constexpr double kDt = 1.0 / 60;

    Demo() {
        sb::content::Register(world);
        sb::demos::Register(world);
        world.LoadScene("screens");
        Frames(2);
        mgr = world.FindObjectOfType<GStateManager>();
        Idle();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(kDt);
        }
    }
    int Idle() {
        int n = 0;
        while (mgr->isBusy() && n < 1000) {
            Frames(1);
            ++n;
        }
        Frames(1);
        return n + 1;
    }
    sb::Vector2 Centre(const char* screen, const char* button) const {
        sb::Transform* t = world.FindObject(screen)->transform().Find(std::string("Content/Card/") + button);
        return t->gameObject().GetComponent<sb::RectTransform>()->screenRect().center();
    }
};

void Report(benchmark::State& state, long long before, long long ops, const char* name) {
    state.counters[name] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(ops));
    state.SetItemsProcessed(ops);
}

void BM_ScreensIdleFrame(benchmark::State& state) {
    Demo d;
    d.Frames(30);
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        d.Frames(1);
        ++ops;
    }
    Report(state, before, ops, "allocs_per_frame");
}
BENCHMARK(BM_ScreensIdleFrame);

// One move there and one back, every frame until the manager is idle again.
void BM_ScreensMoveRoundTrip(benchmark::State& state) {
    const bool transition = state.range(0) == 1;
    Demo d;
    auto roundTrip = [&] {
        int frames = 0;
        for (const char* to : {"Beta", "Alpha"}) {
            if (transition)
                d.mgr->TransitionLoad(to);
            else
                d.mgr->ConcurrentLoad(to);
            frames += d.Idle();
        }
        return frames;
    };
    roundTrip();
    const long long before = sb::bench::Allocations();
    long long ops = 0, frames = 0;
    for (auto _ : state) {
        frames += roundTrip();
        ++ops;
    }
    Report(state, before, ops, "allocs_per_round_trip");
    state.counters["frames_per_round_trip"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(ops));
    state.SetLabel(transition ? "TransitionLoad" : "ConcurrentLoad");
}
BENCHMARK(BM_ScreensMoveRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Press and release on a button that sinks onto its shadow (its click pops the score), one frame each.
void BM_ScreensButtonTap(benchmark::State& state) {
    Demo d;
    const sb::Vector2 at = d.Centre("Alpha", "Score");
    auto tap = [&] {
        for (sb::PointerPhase p : {sb::PointerPhase::Down, sb::PointerPhase::Up}) {
            sb::InputFeed(d.world.input()).BeginFrame();
            sb::InputFeed(d.world.input()).FeedPointer({p, at, 0, 0});
            d.world.Frame(Demo::kDt);
        }
    };
    for (int i = 0; i < 5; ++i) tap();
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        tap();
        ++ops;
    }
    Report(state, before, ops, "allocs_per_tap");
}
BENCHMARK(BM_ScreensButtonTap);

// A point scored: the score and best texts update, the score pops, then one frame.
void BM_ScreensScorePoint(benchmark::State& state) {
    Demo d;
    d.mgr->ShowOverlay("Score", true);
    PlayerManager* pm = PlayerManager::instance();
    for (int i = 0; i < 5; ++i) {
        pm->IncreaseScore(1);
        d.Frames(1);
    }
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        pm->IncreaseScore(1);
        d.Frames(1);
        ++ops;
    }
    Report(state, before, ops, "allocs_per_point");
}
BENCHMARK(BM_ScreensScorePoint);

}  // namespace

BENCHMARK_MAIN();
