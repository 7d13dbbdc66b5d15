// Spawn and despawn through the object pool in the steady state: time and heap allocations per pair.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "platform/engine.h"
#include "run/GPoolManager.h"

namespace {

struct Effect : sb::Component {
    int enabled = 0;
    void OnEnabled() override { ++enabled; }
};

void BM_PoolSpawnDespawn(benchmark::State& state) {
    sb::World world;
    world.CreateObject("Pool").AddComponent<GPoolManager>();
    GPoolManager* pool = GPoolManager::instance();
    const sb::Template piece("Piece", [](sb::GameObject& g) {
        g.AddComponent<Effect>();
        g.world().CreateObject("Model", &g.transform());
    });
    const int live = static_cast<int>(state.range(0));
    std::vector<sb::GameObject*> out(static_cast<std::size_t>(live));
    // Warm up: every instance the loop needs exists, every buffer has its capacity.
    for (int r = 0; r < 3; ++r) {
        for (auto& g : out) g = pool->Spawn(&piece);
        for (auto* g : out) pool->Despawn(g);
    }
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        for (auto& g : out) g = pool->Spawn(&piece);
        for (auto* g : out) pool->Despawn(g);
        ops += live;
    }
    state.counters["allocs_per_pair"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(ops));
    state.SetItemsProcessed(ops);
}
BENCHMARK(BM_PoolSpawnDespawn)->Arg(1)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
