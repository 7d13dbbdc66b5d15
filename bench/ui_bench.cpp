// The UI system in the steady state: building the draw list of a screenful of buttons and
// dispatching pointer moves and taps over it, with heap allocations per operation (want 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/alloc_counter.h"
#include "engine/ui_internal.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

// Mirrors left-right: the effect path through vertices.
class Flip : public sb::MeshEffect {
public:
    void ModifyMesh(std::vector<sb::UiVertex>& v) override {
        // The rectangle is used without a null check, so it has to be on the object already;
        // Screen adds it before this effect. With the centre at 120, an x of 10 becomes 230.
        const float cx = GetComponent<sb::RectTransform>()->rect().center().x;
        for (auto& p : v) p.position.x = 2 * cx - p.position.x;
    }
};

// Takes all three pointer events and does next to nothing with them, so the tap figures show
// dispatch rather than handler work.
class Tap : public sb::Component,
            public sb::PointerDownHandler,
            public sb::PointerUpHandler,
            public sb::PointerClickHandler {
public:
    int clicks = 0;
    void OnPointerDown(sb::PointerEventData&) override {}
    void OnPointerUp(sb::PointerEventData&) override {}
    void OnPointerClick(sb::PointerEventData&) override { ++clicks; }
};

// Two canvases: a screen with `buttons` buttons (rounded image, shadow, label, every fourth
// mirrored) in a grid, and an overlay with a score text.
struct Screen {
    explicit Screen(int buttons) : world(Info()) {
        sb::GameObject& canvas = world.CreateObject("Screen");
        canvas.AddComponent<sb::Canvas>();
        canvas.AddComponent<sb::CanvasGroup>().SetAlpha(0.9f);
        for (int i = 0; i < buttons; ++i) {
            sb::GameObject& b = world.CreateObject("Button", &canvas.transform());
            sb::RectTransform& rt = b.AddComponent<sb::RectTransform>();
            rt.SetAnchors({0, 1}, {0, 1});
            rt.SetPivot({0, 1});
            rt.SetSizeDelta({240, 120});
            // i % 4 picks the column and the integer division i / 4 the row, with y more negative
            // further down. Button 5 is in column 1, row 1, at (280, -160); steps of 260 and 140
            // leave gaps of 20 between the 240 by 120 buttons.
            rt.SetAnchoredPosition({float(i % 4) * 260 + 20, -float(i / 4) * 140 - 20});
            sb::Image& img = b.AddComponent<sb::Image>();
            img.SetCornerRadius(24);
            b.AddComponent<sb::Shadow>().SetEffectDistance({0, -10});
            if (i % 4 == 3) b.AddComponent<Flip>();
            b.AddComponent<Tap>();
            sb::GameObject& label = world.CreateObject("Label", &b.transform());
            label.AddComponent<sb::RectTransform>().Stretch(10, 10, 10, 10);
            sb::Text& t = label.AddComponent<sb::Text>();
            t.SetFormat("Item {0:00}", i);
            // With raycasts off, a tap on the label reaches the button under it, which carries
            // Tap.
            t.SetRaycastTarget(false);
        }
        sb::GameObject& overlay = world.CreateObject("Overlay");
        overlay.AddComponent<sb::Canvas>().SetSortOrder(10);
        sb::GameObject& score = world.CreateObject("Score", &overlay.transform());
        score.AddComponent<sb::RectTransform>().Stretch(0, 1700, 0, 0);
        text = &score.AddComponent<sb::Text>();
        // The overlay sorts above the buttons, so a score text that took raycasts could catch taps
        // meant for them.
        text->SetRaycastTarget(false);
    }
    // Static because the constructor passes its result to world before any member exists.
    static sb::ApplicationInfo Info() {
        sb::ApplicationInfo info;
        info.screenWidth = 540;
        info.screenHeight = 960;
        return info;
    }
    sb::World world;
    sb::Text* text = nullptr;
};

void BM_UiBuildDrawList(benchmark::State& state) {
    Screen s(static_cast<int>(state.range(0)));
    sb::UiSystem& ui = sb::UiSystem::Of(s.world);
    int score = 0;
    // Lets the buffers grow before counting starts. These scores have seven digits, so they are at
    // least as long as the measured ones, which count up from 1, until those pass 9,999,999.
    for (int i = 0; i < 3; ++i) {
        s.text->SetFormat("{0:#,0}", 1000000 + i);
        sb::UiInternals::BuildDrawList(ui);
    }
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        // A new number each time keeps the text changing from build to build.
        s.text->SetFormat("{0:#,0}", ++score);
        sb::UiInternals::BuildDrawList(ui);
        ++ops;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(ops));
    state.SetItemsProcessed(ops);
}
BENCHMARK(BM_UiBuildDrawList)->Arg(8)->Arg(32);

// Taps with the mouse (range 1 = 0) or with a new finger id each time, as touch screens number them.
void BM_UiPointerTap(benchmark::State& state) {
    Screen s(static_cast<int>(state.range(0)));
    sb::UiSystem& ui = sb::UiSystem::Of(s.world);
    const bool fingers = state.range(1) != 0;
    int finger = 100;
    auto tap = [&](float x, float y) {
        const int id = fingers ? ++finger : 0;
        ui.ProcessPointer({sb::PointerPhase::Down, {x, y}, 0, id});
        ui.ProcessPointer({sb::PointerPhase::Move, {x + 2, y + 1}, 0, id});
        ui.ProcessPointer({sb::PointerPhase::Up, {x + 2, y + 1}, 0, id});
    };
    // Draws ids the same way as the measured taps, so in finger mode the loop starts at id 104 and
    // no id comes twice.
    for (int i = 0; i < 3; ++i) tap(40, 40);
    const long long before = sb::bench::Allocations();
    long long ops = 0;
    for (auto _ : state) {
        tap(40 + float(ops % 4) * 130, 40);
        ++ops;
    }
    state.counters["allocs_per_tap"] =
        benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before) / static_cast<double>(ops));
    state.SetItemsProcessed(ops);
}
BENCHMARK(BM_UiPointerTap)->Args({8, 0})->Args({32, 0})->Args({32, 1});

void BM_UiFormat(benchmark::State& state) {
    std::string out;
    // Reserved before the counter is read, so a result within 64 characters need not grow the
    // string.
    out.reserve(64);
    int i = 0;
    const long long before = sb::bench::Allocations();
    for (auto _ : state) {
        ++i;
        sb::FormatTo(out, "{0:#,0} pts, best {1:0.0}", i, i * 0.37);
        benchmark::DoNotOptimize(out.data());
    }
    // A total over the whole run, not divided by the iterations as in the benchmarks above, so
    // even one allocation shows.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(sb::bench::Allocations() - before));
}
BENCHMARK(BM_UiFormat);

}  // namespace

BENCHMARK_MAIN();
