// A tween-heavy frame: about 500 running tweens of mixed kinds, with some cancelled and started again
// every frame and short ones completing through callbacks. Time per frame and heap allocations per
// frame in the steady state (the goal is none).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace {

constexpr float kLong = 1e6f;  // the standing tweens never end during the benchmark

struct Scene {
    sb::World world;
    sb::TweenEngine& tw = world.tweens();
    std::vector<sb::Transform*> cubes;
    std::vector<sb::Transform*> effects;
    std::vector<std::unique_ptr<sb::Material>> materials;
    std::vector<float> values = std::vector<float>(100);
    int completed = 0;
    std::size_t next = 0;

    Scene() {
        for (int i = 0; i < 100; ++i) cubes.push_back(&world.CreateObject("Cube").transform());
        for (int i = 0; i < 75; ++i) effects.push_back(&world.CreateObject("Effect").transform());
        for (int i = 0; i < 25; ++i) {
            materials.push_back(std::make_unique<sb::Material>("Fog"));
            materials.back()->SetColor("_TintColor", sb::Color::White());
        }
        // 300 transform tweens, 100 value tweens, 25 colour tweens, 25 shakes, 50 sequences.
        for (auto* c : cubes) StartCube(*c);
        for (int i = 0; i < 100; ++i) {
            float* v = &values[static_cast<std::size_t>(i)];
            if (i % 2)
                tw.Value(0.0f, 1.0f, kLong, [v](float x) { *v = x; }).SetTarget(v);
            else
                tw.Value(sb::Vector3{}, sb::Vector3{1, 2, 3}, kLong, [v](sb::Vector3 x) { *v = x.y; }).SetTarget(v);
        }
        for (auto& m : materials) tw.MaterialColor(*m, "_TintColor", {0, 0, 0, 0}, kLong);
        for (int i = 0; i < 25; ++i) tw.ShakeScale(*effects[static_cast<std::size_t>(i)], kLong, 1.0f, 10, 90, true);
        for (int i = 25; i < 75; ++i) StartSequence(*effects[static_cast<std::size_t>(i)]);
    }

    void StartCube(sb::Transform& c) {
        tw.Move(c, {1, 2, 3}, kLong);
        tw.Scale(c, 1.5f, kLong).SetEase(sb::Ease::OutBack);
        tw.Rotate(c, {0, 90, 0}, kLong);
    }
    void StartSequence(sb::Transform& e) {
        tw.CreateSequence().AppendInterval(kLong).Append(tw.Scale(e, 0.0f, 0.5f).OnComplete([this] { ++completed; }));
    }

    // One frame: 10 cubes and 5 sequences cancelled and started again, 10 short timed returns that
    // complete within a few frames, then the tween update.
    void Frame() {
        for (int k = 0; k < 10; ++k) {
            sb::Transform& c = *cubes[next % cubes.size()];
            tw.Kill(&c);
            StartCube(c);
            ++next;
        }
        for (int k = 0; k < 5; ++k) {
            sb::Transform& e = *effects[25 + (next + static_cast<std::size_t>(k)) % 50];
            tw.Kill(&e);
            StartSequence(e);
        }
        for (int k = 0; k < 10; ++k)
            tw.MoveY(*cubes[(next + static_cast<std::size_t>(k) * 7) % cubes.size()], 20, 0.05f)
                .SetRelative()
                .SetDelay(0.01f)
                .OnComplete([this] { ++completed; });
        tw.Update(1.0f / 60, 1.0f / 60);
    }
};

void BM_TweenHeavyFrame(benchmark::State& state) {
    Scene s;
    for (int i = 0; i < 120; ++i) s.Frame();  // warm up: the pool and the lists reach their size
    const long long before = sb::bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        s.Frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(frames));
    state.counters["running"] = benchmark::Counter(static_cast<double>(s.tw.activeCount()));
    state.counters["pool"] = benchmark::Counter(static_cast<double>(s.tw.poolSize()));
    benchmark::DoNotOptimize(s.completed);
}
BENCHMARK(BM_TweenHeavyFrame);

// Starting a tween and killing it again, in the steady state.
void BM_TweenStartKill(benchmark::State& state) {
    sb::World world;
    sb::TweenEngine& tw = world.tweens();
    sb::Transform& t = world.CreateObject("Cube").transform();
    for (int i = 0; i < 1000; ++i) {
        tw.Scale(t, 2.0f, 1.0f).OnComplete([&t] { t.SetLocalScale({}); });
        tw.Kill(&t);
        if (i % 256 == 255) tw.Update(0, 0);
    }
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        tw.Scale(t, 2.0f, 1.0f).SetEase(sb::Ease::OutBack).OnComplete([&t] { t.SetLocalScale({}); });
        tw.Kill(&t);
        if (++ops % 256 == 0) tw.Update(0, 0);  // a frame now and then drops the ended entries
    }
    state.counters["allocs_per_tween"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(ops));
    state.SetItemsProcessed(ops);
}
BENCHMARK(BM_TweenStartKill);

}  // namespace

BENCHMARK_MAIN();
