// The store in the steady state, on the store scene: one frame while a finger drags the carousel
// back and forth across several skins (cells are rebound and characters parked and taken back),
// one idle store frame, and what the nineteen characters' models hold in memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/alloc_counter.h"
#include "characters/PlayerManager.h"
#include "characters/Store.h"
#include "content/content.h"
#include "content/game_content.h"
#include "content/sounds.h"
#include "demos/demos.h"
#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "run/Player.h"
#include "screens/GStateManager.h"

namespace {

constexpr double kDt = 1.0 / 60;

struct StoreScene {
    sb::World world;
    GStateManager* mgr = nullptr;
    Store* store = nullptr;
    sb::Vector2 centre;
    float width = 0;

    StoreScene() {
        sb::Log::SetQuiet(true);
        sb::content::Register(world);
        sb::demos::Register(world);
        world.LoadScene("store");
        Frames(2);
        mgr = world.FindObjectOfType<GStateManager>();
        store = world.FindObject("Store")->GetComponent<Store>();
        Idle();
        mgr->TransitionLoad("Store");
        Idle();
        store->m_Carousel->ScrollTo(9, 0);  // the middle of the list: cells on both sides
        Idle();
        const auto* area = world.FindObject("Store")
                               ->transform()
                               .Find("Content/Carousel")
                               ->gameObject()
                               .GetComponent<sb::RectTransform>();
        centre = area->screenRect().center();
        width = area->screenRect().width;
        // The sounds are made on a worker thread at start-up; its allocations are not the store's.
        sb::content::WaitForSounds();
    }
    ~StoreScene() { sb::Log::SetQuiet(false); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(kDt);
        }
    }
    void Idle() {
        for (int i = 0; i < 1000 && mgr->isBusy(); ++i) Frames(1);
        Frames(60);
    }
    void Pointer(sb::PointerPhase p, float x) {
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedPointer({p, {x, centre.y}, 0, 0});
        world.Frame(kDt);
    }
};

void Report(benchmark::State& state, long long before, long long ops) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(ops));
    state.SetItemsProcessed(ops);
}

// The finger sweeps two and a half skins each way over 90 frames, so cells leave one end of the
// track and come back at the other all the time.
void BM_StoreFrameWhileDragging(benchmark::State& state) {
    StoreScene s;
    s.Pointer(sb::PointerPhase::Down, s.centre.x);
    s.Pointer(sb::PointerPhase::Move, s.centre.x - 12);
    long long frame = 0;
    auto step = [&] {
        const double phase = static_cast<double>(frame++) / 90.0 * 6.283185307;
        s.Pointer(sb::PointerPhase::Move, s.centre.x - 12 - static_cast<float>(std::sin(phase) * s.width * 0.42));
    };
    for (int i = 0; i < 360; ++i) step();  // warm: every cell and character has been made
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        step();
        ++ops;
    }
    Report(state, before, ops);
    state.counters["position"] = s.store->m_Carousel->currentScrollPosition();
}
BENCHMARK(BM_StoreFrameWhileDragging);

void BM_StoreIdleFrame(benchmark::State& state) {
    StoreScene s;
    s.Frames(60);
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        s.Frames(1);
        ++ops;
    }
    Report(state, before, ops);
}
BENCHMARK(BM_StoreIdleFrame);

// The characters' models: vertices and indices kept for drawing (the GPU copy is the same size).
void BM_CharacterModelsMemory(benchmark::State& state) {
    const sb::content::RunContent& run = sb::content::Run();
    sb::World world;
    double bytes = 0, vertices = 0, triangles = 0, largest = 0;
    for (const sb::Template* t : run.characters) {
        sb::GameObject& go = world.Instantiate(*t);
        const auto* r = go.GetComponent<Player>()->child->gameObject().GetComponent<sb::MeshRenderer>();
        const sb::Mesh& m = *r->mesh();
        const double b =
            static_cast<double>(m.vertices().size() * sizeof(sb::MeshVertex) + m.indices().size() * sizeof(uint32_t));
        bytes += b;
        largest = b > largest ? b : largest;
        vertices += static_cast<double>(m.vertices().size());
        triangles += static_cast<double>(m.triangleCount());
    }
    for (auto _ : state) benchmark::DoNotOptimize(bytes);
    state.counters["models"] = static_cast<double>(run.characters.size());
    state.counters["total_KiB"] = bytes / 1024;
    state.counters["largest_KiB"] = largest / 1024;
    state.counters["vertices"] = vertices;
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_CharacterModelsMemory)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
