// The UI system of a world: its engine system (input phase and draw list), the canvas order and
// raycasts.
#include <algorithm>

#include "engine/ui_internal.h"
#include "engine/ui_layout.h"
#include "engine/world_internals.h"

namespace sb {

namespace {

class UiEngineSystem final : public EngineSystem {
public:
    explicit UiEngineSystem(World& w) : ui(w), world_(w) {
        // `ui` is built before this body runs, so its draw list exists when it is published. The
        // destructor withdraws it in its body, before the member is destroyed.
        InternalsOf(w).services().PublishUiDrawList(&UiInternals::DrawList(ui));
    }
    ~UiEngineSystem() override { InternalsOf(world_).services().WithdrawUiDrawList(&UiInternals::DrawList(ui)); }
    int order() const override { return 1000; }  // after the camera rigs and animation
    void OnInputPhase(World&) override { UiInternals::ProcessInput(ui); }
    void OnLatePhase(World& w) override {
        // The list is rebuilt only while something asks for it.
        if (InternalsOf(w).services().uiDrawListWanted()) UiInternals::BuildDrawList(ui);
    }
    UiSystem ui;

private:
    World& world_;
};
}  // namespace

UiSystem& UiSystem::Of(World& world) { return InternalsOf(world).System<UiEngineSystem>().ui; }

UiSystem::UiSystem(World& world) : world_(world), draw_(std::make_unique<DrawState>()) {
    canvases_.reserve(32);
    draw_->roots.reserve(32);
    draw_->mesh.reserve(256);
}

UiSystem::~UiSystem() = default;

void UiSystem::SortCanvases() const {
    // Insertion sort: the list is short and nearly sorted from frame to frame, and it allocates nothing.
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        std::size_t j = i;
        auto before = [](const Canvas* x, const Canvas* y) {
            // Equal sort orders fall back to the enabling sequence, so the canvas enabled later is
            // drawn on top.
            return x->sortOrder() != y->sortOrder() ? x->sortOrder() < y->sortOrder()
                                                    : x->firstEnabledSequence() < y->firstEnabledSequence();
        };
        while (j > 0 && before(c, canvases_[j - 1])) {
            canvases_[j] = canvases_[j - 1];
            --j;
        }
        canvases_[j] = c;
    }
}

// Gives the axis-aligned box around a rotated object. It does not ask Resolve whether the canvases
// are enabled, so an object under a disabled canvas still gets a rectangle.
bool UiSystem::ScreenRectOf(const GameObject& go, UiRect& out) {
    UiNode n;
    if (!ui::Resolve(go, n)) return false;
    out = ui::ScreenBounds(n.toScreen, n.rect);
    return true;
}

Graphic* UiSystem::Raycast(Vector2 screen) const {
    // VisitAll follows the list's order, so it must be sorted first for the last hit to be the
    // front one.
    SortCanvases();
    Graphic* top = nullptr;
    auto visit = [&](Graphic& g, const ui::ObjectParts&, const UiNode& node, const UiGroupState& groups) {
        if (!g.raycastTarget() || !groups.blocksRaycasts) return;
        Affine2 inv;
        // The point is tested in the graphic's own space, so a rotated graphic is hit on its true
        // shape and not its bounding box. A map without an inverse is never hit. Each later hit
        // replaces the earlier one.
        if (node.toScreen.Invert(inv) && node.rect.Contains(inv.Apply(screen))) top = &g;
    };
    ui::VisitAll(canvases_, visit);
    return top;
}

void UiSystem::RaycastAll(Vector2 screen, std::vector<Graphic*>& out) const {
    SortCanvases();
    // Hits are appended, and only the new part is turned front to back; entries the caller already
    // had keep their places. An index is kept because push_back can invalidate iterators. With X
    // present and hits A then B, the result is X, B, A.
    const std::size_t start = out.size();
    auto visit = [&](Graphic& g, const ui::ObjectParts&, const UiNode& node, const UiGroupState& groups) {
        if (!g.raycastTarget() || !groups.blocksRaycasts) return;
        Affine2 inv;
        if (node.toScreen.Invert(inv) && node.rect.Contains(inv.Apply(screen))) out.push_back(&g);
    };
    ui::VisitAll(canvases_, visit);
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

}  // namespace sb
