// The animation update of a busy menu: 100 animators playing looping clips of four tracks (two on
// children found by path) with an event each pass, plus 20 state changes by trigger per frame.
// Time per frame (the world holds nothing else) and heap allocations per frame in the steady state
// (the goal is none).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/engine.h"

namespace {

struct Listener : sb::Component {
    int beats = 0;

protected:
    bool OnAnimationEvent(std::string_view op) override {
        if (op != "Beat") return false;
        ++beats;
        return true;
    }
};

void BM_AnimatorFrame(benchmark::State& state) {
    sb::World world;
    auto pulse = std::make_shared<sb::AnimationClip>("Pulse", 0.5f, true);
    pulse->LocalScale("", {{0, {1, 1, 1}}, {0.25f, {1.2f, 1.2f, 1}}, {0.5f, {1, 1, 1}}})
        .Float("", [](sb::GameObject& g, float a) { g.SetLayer(a > 0.5f ? 5 : 0); }, {{0, 0.0f}, {0.5f, 1.0f}})
        .LocalPosition("Content", {{0, {0, 0, 0}}, {0.5f, {0, 10, 0}}}, sb::KeyInterpolation::Smooth)
        .LocalEuler("Content/Icon", {{0, {0, 0, -10}}, {0.5f, {0, 0, 10}}})
        .Event(0.25f, "Beat");
    auto rest = std::make_shared<sb::AnimationClip>("Rest", 0.2f);
    rest->LocalScale("", {{0, {1, 1, 1}}});
    auto ctl = std::make_shared<sb::AnimatorController>("Menu");
    ctl->AddState("Pulse", pulse).AddState("Rest", rest);
    ctl->AddTransition("", "Rest", "Rest").AddTransition("", "Pulse", "Pulse");
    std::vector<sb::Animator*> animators;
    for (int i = 0; i < 100; ++i) {
        sb::GameObject& go = world.CreateObject("Button");
        sb::GameObject& content = world.CreateObject("Content", &go.transform());
        world.CreateObject("Icon", &content.transform());
        go.AddComponent<Listener>();
        sb::Animator& a = go.AddComponent<sb::Animator>();
        a.SetController(ctl);
        a.SetUpdateMode(sb::AnimatorUpdateMode::UnscaledTime);
        animators.push_back(&a);
    }
    std::size_t next = 0;
    auto frame = [&] {
        for (int k = 0; k < 20; ++k) {
            sb::Animator& a = *animators[next++ % animators.size()];
            a.SetTrigger(a.currentStateName() == "Pulse" ? "Rest" : "Pulse");
        }
        world.Frame(1.0 / 60);
    };
    for (int i = 0; i < 120; ++i) frame();  // warm up
    const long long before = sb::bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_AnimatorFrame);

}  // namespace

BENCHMARK_MAIN();
