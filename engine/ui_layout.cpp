// Layout arithmetic of the UI system: affine maps, canvas scale, each object's rectangle and the
// canvas-group state inherited down the tree.
#include <algorithm>
#include <cmath>

#include "engine/ui_layout.h"
#include "platform/engine/render.h"
#include "platform/engine/world.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// Affine maps and layout

bool Affine2::Invert(Affine2& out) const {
    // Nearly flat maps, such as an object scaled to zero on one axis, have no usable inverse: the
    // result is false and `out` keeps its old values. `out` must not be this same map, because `a`
    // is read again after `out.a` is written.
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
    // The inverse translation is the old one sent through the inverted linear part, so out.a to
    // out.d must be set first. For a scale of 2 and tx = 10, out.a = 0.5 and out.tx = -5.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

float Affine2::xScale() const { return std::sqrt(a * a + b * b); }
float Affine2::yScale() const { return std::sqrt(c * c + d * d); }

namespace ui {

Vector2 ScreenSize(const World& world) {
    World& w = const_cast<World&>(world);
    return {static_cast<float>(w.app().screenWidth()), static_cast<float>(w.app().screenHeight())};
}

namespace {

// Screen pixels per canvas unit. Unusable settings or sizes give 1, since RootNode divides by the
// result.
float ScaleFor(const Canvas& canvas, Vector2 screen) {
    if (canvas.scaleMode() == Canvas::ScaleMode::ConstantPixelSize)
        return canvas.constantScaleFactor() > 0 ? canvas.constantScaleFactor() : 1;
    const Vector2 ref = canvas.referenceResolution();
    if (ref.x <= 0 || ref.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // With a 1080x1920 reference on a 1080x2400 screen, rw = 1 and rh = 1.25. Expand takes 1, so
    // the canvas is 1080x2400 units and never smaller than the reference; Shrink takes 1.25,
    // giving 864x1920, never larger.
    const float rw = screen.x / ref.x, rh = screen.y / ref.y;
    switch (canvas.screenMatchMode()) {
        case Canvas::ScreenMatchMode::Expand:
            return std::min(rw, rh);
        case Canvas::ScreenMatchMode::Shrink:
            return std::max(rw, rh);
        case Canvas::ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blending the logarithms treats doubling and halving as equal and opposite: rw = 2, rh = 0.5
    // and m = 0.5 give 1, where a plain average would give 1.25.
    const float m = std::clamp(canvas.matchWidthOrHeight(), 0.0f, 1.0f);
    const float lw = sb::Log2(rw);
    const float lh = sb::Log2(rh);
    return sb::Exp2(lw + (lh - lw) * m);
}

Canvas* CanvasOn(const GameObject& go) { return go.GetComponent<Canvas>(); }

}  // namespace

UiNode RootNode(const Canvas& canvas, Vector2 screen) {
    const float s = ScaleFor(canvas, screen);
    UiNode n;
    const float w = screen.x / s, h = screen.y / s;
    // The canvas origin is the screen's centre with y up, while screen y runs down, hence the -s.
    // At scale 2 on 1080x1920 the rectangle is 540x960, and its top edge, y = 480, maps to 960 -
    // 960 = 0.
    n.rect = {-w * 0.5f, -h * 0.5f, w, h};
    n.toScreen = {s, 0, 0, -s, screen.x * 0.5f, screen.y * 0.5f};
    return n;
}

// Adds to what `p` already holds, so callers pass a fresh one. Disabled components count too,
// except shadows; whoever uses the parts checks enabled() where it matters.
void Scan(const GameObject& go, ObjectParts& p) {
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
        Component* c = go.componentAt(i);
        if (!c->alive()) continue;
        auto* u = ComponentAs<UiComponent>(c);
        if (!u) continue;
        switch (u->uiKind()) {
            case UiComponent::Kind::Layout:
                if (!p.rect) p.rect = static_cast<const RectTransform*>(u);
                break;
            case UiComponent::Kind::Canvas:
                if (!p.canvas) p.canvas = static_cast<const Canvas*>(u);
                break;
            case UiComponent::Kind::Group:
                p.groups = true;
                break;
            case UiComponent::Kind::Graphic:
                if (!p.graphic) p.graphic = static_cast<Graphic*>(u);
                ++p.graphics;
                break;
            case UiComponent::Kind::Shadow:
                if (!p.shadow && u->enabled()) p.shadow = static_cast<const Shadow*>(u);
                break;
            case UiComponent::Kind::MeshEffect:
                p.effects = true;
                break;
        }
    }
}

UiRect InsideSafeArea(const UiNode& parent, World& world) {
    const ScreenRect safe = SafeAreaOf(world);
    const Vector2 screen = ScreenSize(world);
    // A safe area covering the whole screen returns the parent's rectangle exactly, with no
    // rounding from a trip through the inverse map.
    if (safe.x <= 0 && safe.y <= 0 && static_cast<float>(safe.width) >= screen.x &&
        static_cast<float>(safe.height) >= screen.y)
        return parent.rect;
    Affine2 toLocal;
    if (!parent.toScreen.Invert(toLocal)) return parent.rect;
    // ScreenBounds serves here in the other direction, from screen to local space. Under a rotated
    // parent this gives the box around the turned safe area.
    const UiRect s = ScreenBounds(toLocal, {static_cast<float>(safe.x), static_cast<float>(safe.y),
                                            static_cast<float>(safe.width), static_cast<float>(safe.height)});
    const UiRect& p = parent.rect;
    const float x0 = std::max(p.x, s.x), y0 = std::max(p.y, s.y);
    // Without overlap the far edge is held at the near one, so the size becomes 0 and not
    // negative: a parent spanning -50 to 50 and a safe area from 60 to 90 give x0 = x1 = 60.
    const float x1 = std::max(x0, std::min(p.xMax(), s.xMax())), y1 = std::max(y0, std::min(p.yMax(), s.yMax()));
    return {x0, y0, x1 - x0, y1 - y0};
}

UiNode ChildNode(const UiNode& parent, const GameObject& child) {
    return ChildNode(parent, child.transform(), child.GetComponent<RectTransform>());
}

UiNode ChildNode(const UiNode& parent, const Transform& t, const RectTransform* rt) {
    // These defaults make an object without a RectTransform fill its parent; its local position,
    // scale and rotation still apply.
    Vector2 amin{0, 0}, amax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0}, pos{0, 0};
    if (rt) {
        amin = rt->anchorMin();
        amax = rt->anchorMax();
        pivot = rt->pivot();
        sizeDelta = rt->sizeDelta();
        pos = rt->anchoredPosition();
    }
    UiRect pr = parent.rect;
    if (rt && rt->fitsSafeArea()) pr = InsideSafeArea(parent, rt->gameObject().world());
    const Vector2 a0{pr.x + amin.x * pr.width, pr.y + amin.y * pr.height};
    const Vector2 a1{pr.x + amax.x * pr.width, pr.y + amax.y * pr.height};
    const Vector2 span = a1 - a0;
    // sizeDelta adds to the span between the anchors. In a parent 400 wide, anchors 0 and 1 with a
    // delta of -40 give 360; with both anchors at one point the span is 0 and the delta is the
    // whole size.
    const Vector2 size = span + sizeDelta;
    const Vector3 offset = t.localPosition();
    const Vector2 at{a0.x + span.x * pivot.x + pos.x + offset.x, a0.y + span.y * pivot.y + pos.y + offset.y};

    const Vector3 scale = t.localScale();
    const Quaternion q = t.localRotation();
    Affine2 local{scale.x, 0, 0, scale.y, at.x, at.y};
    // Skipping the trigonometry for unrotated objects also leaves b and c exactly 0, which
    // axisAligned() tests for.
    if (q.x != 0 || q.y != 0 || q.z != 0) {
        // Only the turn about the screen's axis shows on a flat canvas.
        const float angle = q.EulerAngles().z * 3.14159265358979f / 180.0f;
        const float cs = sb::Cos(angle), sn = sb::Sin(angle);
        local = {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, at.x, at.y};
    }
    UiNode n;
    // The pivot is the local origin, so scale and rotation act around it, and children measure
    // their anchors from this rectangle.
    n.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    n.toScreen = parent.toScreen * local;
    return n;
}

UiGroupState ApplyGroups(UiGroupState s, const GameObject& go) {
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
        const auto* g = ComponentAs<const CanvasGroup>(go.componentAt(i));
        if (!g || !g->alive() || !g->enabled()) continue;
        // The reset also drops what earlier groups on this same object added, so component order
        // counts. An inherited alpha of 0.5 with a group of 0.8 gives 0.4, or 0.8 when the group
        // ignores its parents.
        if (g->ignoreParentGroups()) s = UiGroupState{};
        s.alpha *= g->alpha();
        s.interactable = s.interactable && g->interactable();
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts();
    }
    return s;
}

// Climbs to the topmost canvas, then lays out the path back down to `go`. On false none of the
// outputs has been written.
bool Resolve(const GameObject& go, UiNode& node, UiGroupState* groups, bool* canvasesEnabled) {
    constexpr int kMaxDepth = 128;
    const GameObject* chain[kMaxDepth];
    int n = 0;
    int top = -1;  // index of the topmost canvas in the chain
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        if (n == kMaxDepth) return false;
        chain[n] = &t->gameObject();
        if (CanvasOn(*chain[n])) top = n;
        ++n;
    }
    if (top < 0) return false;
    const Canvas& root = *CanvasOn(*chain[top]);
    node = RootNode(root, ScreenSize(go.world()));
    UiGroupState g = ApplyGroups(UiGroupState{}, *chain[top]);
    bool enabled = root.enabled();
    // chain[0] is `go` itself. Objects above the topmost canvas affect neither layout nor groups,
    // and when `go` holds that canvas the loop does not run and the root node is the answer.
    for (int i = top - 1; i >= 0; --i) {
        node = ChildNode(node, *chain[i]);
        g = ApplyGroups(g, *chain[i]);
        if (const Canvas* c = CanvasOn(*chain[i])) enabled = enabled && c->enabled();
    }
    if (groups) *groups = g;
    if (canvasesEnabled) *canvasesEnabled = enabled;
    return true;
}

UiRect ScreenBounds(const Affine2& m, const UiRect& r) {
    // All four corners are needed: a rotation or the y flip can make any of them the extreme one.
    const Vector2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.x, r.yMax()}), m.Apply({r.xMax(), r.y}),
                          m.Apply({r.xMax(), r.yMax()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vector2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ui

}  // namespace sb
