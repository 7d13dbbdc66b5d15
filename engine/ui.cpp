// The UI components, the layout of rectangles under canvases, raycasts and the draw list.
#include <algorithm>
#include <cmath>

#include "engine/ui_draw.h"
#include "engine/ui_layout.h"
#include "engine/world_internals.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// Affine maps and layout

bool Affine2::Invert(Affine2& out) const {
    // Points map as x' = a*x + c*y + tx and y' = b*x + d*y + ty. A determinant near zero means the
    // map flattens the plane, as a scale of 0 on one axis does; then false is returned and `out`
    // keeps its old contents.
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    out.a = d * inv;
    out.b = -b * inv;
    out.c = -c * inv;
    out.d = a * inv;
    // The translation is undone through the inverted a to d, so these two lines must follow the
    // four above. `out` must be another object than this one, whose fields are still being read.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

// The length of the mapped unit x vector. It is not signed, so mirroring has to be read from a and
// d instead.
float Affine2::xScale() const { return std::sqrt(a * a + b * b); }
float Affine2::yScale() const { return std::sqrt(c * c + d * d); }

namespace ui {

Vector2 ScreenSize(const World& world) {
    World& w = const_cast<World&>(world);
    return {static_cast<float>(w.app().screenWidth()), static_cast<float>(w.app().screenHeight())};
}

namespace {

// Returns screen pixels per canvas unit. The result is a divisor in RootNode, so unusable settings
// fall back to 1 rather than 0.
float ScaleFor(const Canvas& canvas, Vector2 screen) {
    if (canvas.scaleMode() == Canvas::ScaleMode::ConstantPixelSize)
        return canvas.constantScaleFactor() > 0 ? canvas.constantScaleFactor() : 1;
    const Vector2 ref = canvas.referenceResolution();
    // Guards the divisions and the logarithms below against zero and negative sizes, such as a
    // screen with no area.
    if (ref.x <= 0 || ref.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // For a 1920x1080 screen and an 800x600 reference, rw is 2.4 and rh is 1.8. Expand takes 1.8,
    // so the canvas is about 1067x600 and contains the reference; Shrink takes 2.4, so it is
    // 800x450 and lies within it.
    const float rw = screen.x / ref.x, rh = screen.y / ref.y;
    switch (canvas.screenMatchMode()) {
        case Canvas::ScreenMatchMode::Expand:
            return std::min(rw, rh);
        case Canvas::ScreenMatchMode::Shrink:
            return std::max(rw, rh);
        case Canvas::ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    const float m = std::clamp(canvas.matchWidthOrHeight(), 0.0f, 1.0f);
    // Blending the logarithms treats doubling and halving as equal and opposite: rw = 2, rh = 0.5
    // and m = 0.5 give 1, where a plain average would give 1.25.
    const float lw = std::log2(rw);
    const float lh = std::log2(rh);
    return std::exp2(lw + (lh - lw) * m);
}

Canvas* CanvasOn(const GameObject& go) { return go.GetComponent<Canvas>(); }

}  // namespace

// The root canvas covers the whole screen whatever its own RectTransform says. Its origin is the
// centre with y up, hence the negative d for a screen whose y runs down. With 800x600 and s = 2
// the rect is {-200, -150, 400, 300}, and its upper left corner (-200, 150) lands on pixel (0, 0).
UiNode RootNode(const Canvas& canvas, Vector2 screen) {
    const float s = ScaleFor(canvas, screen);
    UiNode n;
    const float w = screen.x / s, h = screen.y / s;
    n.rect = {-w * 0.5f, -h * 0.5f, w, h};
    n.toScreen = {s, 0, 0, -s, screen.x * 0.5f, screen.y * 0.5f};
    return n;
}

// Gathers in one pass what a traversal needs from an object, instead of one lookup per component
// type. `p` has to arrive freshly constructed, because the first match of a kind is kept and the
// counter goes on from its old value.
void Scan(const GameObject& go, ObjectParts& p) {
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
        Component* c = go.componentAt(i);
        if (!c->alive()) continue;
        auto* u = dynamic_cast<UiComponent*>(c);
        if (!u) continue;
        switch (u->uiKind()) {
            case UiComponent::Kind::Layout:
                if (!p.rect) p.rect = static_cast<const RectTransform*>(u);
                break;
            case UiComponent::Kind::Canvas:
                if (!p.canvas) p.canvas = static_cast<const Canvas*>(u);
                break;
            case UiComponent::Kind::Group:
                // Just a flag: ApplyGroups walks the components itself and tests there which
                // groups are enabled.
                p.groups = true;
                break;
            case UiComponent::Kind::Graphic:
                if (!p.graphic) p.graphic = static_cast<Graphic*>(u);
                // Disabled graphics are counted too; VisitTree tests enabled() before it draws.
                ++p.graphics;
                break;
            case UiComponent::Kind::Shadow:
                // A disabled shadow is passed over, so a later enabled one on the same object can
                // take its place.
                if (!p.shadow && u->enabled()) p.shadow = static_cast<const Shadow*>(u);
                break;
            case UiComponent::Kind::MeshEffect:
                p.effects = true;
                break;
        }
    }
}

// Looks the RectTransform up itself. VisitTree calls the other overload with the one Scan has
// already found.
UiNode ChildNode(const UiNode& parent, const GameObject& child) {
    return ChildNode(parent, child.transform(), child.GetComponent<RectTransform>());
}

// `rt` may be null: the object then fills its parent's rectangle, with the pivot in the middle.
UiNode ChildNode(const UiNode& parent, const Transform& t, const RectTransform* rt) {
    Vector2 amin{0, 0}, amax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0}, pos{0, 0};
    if (rt) {
        amin = rt->anchorMin();
        amax = rt->anchorMax();
        pivot = rt->pivot();
        sizeDelta = rt->sizeDelta();
        pos = rt->anchoredPosition();
    }
    const UiRect& pr = parent.rect;
    // The anchors are fractions of the parent's rectangle, and sizeDelta is added to the span
    // between them. In a parent {-400, -300, 800, 600}, anchors (0,0) to (1,1) span 800x600, and a
    // sizeDelta of (-20, -20) leaves 780x580. With equal anchors the span is zero and sizeDelta is
    // the size itself.
    const Vector2 a0{pr.x + amin.x * pr.width, pr.y + amin.y * pr.height};
    const Vector2 a1{pr.x + amax.x * pr.width, pr.y + amax.y * pr.height};
    const Vector2 span = a1 - a0;
    const Vector2 size = span + sizeDelta;
    const Vector3 offset = t.localPosition();
    // Where the pivot lands in the parent's space. The transform's localPosition adds to
    // anchoredPosition rather than replacing it; its z is not used.
    const Vector2 at{a0.x + span.x * pivot.x + pos.x + offset.x, a0.y + span.y * pivot.y + pos.y + offset.y};

    const Vector3 scale = t.localScale();
    const Quaternion q = t.localRotation();
    Affine2 local{scale.x, 0, 0, scale.y, at.x, at.y};
    // An unrotated object skips the trigonometry and keeps exact zeros in b and c.
    if (q.x != 0 || q.y != 0 || q.z != 0) {
        // Only the turn about the screen's axis shows on a flat canvas.
        const float angle = q.EulerAngles().z * 3.14159265358979f / 180.0f;
        const float cs = std::cos(angle), sn = std::sin(angle);
        // Scale first, then the turn: the columns are the rotated x axis times scale.x and the
        // rotated y axis times scale.y.
        local = {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, at.x, at.y};
    }
    UiNode n;
    // The node's origin is its pivot, so turning and scaling happen about it. A 100x40 object with
    // pivot (0, 1) gets the rect {0, -40, 100, 40}.
    n.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    // The parent's map stands on the left because the local map has to act on a point first.
    n.toScreen = parent.toScreen * local;
    return n;
}

// Call it from the root down, one object at a time, handing the result on. Alphas multiply, so two
// nested groups of 0.5 give 0.25, while one false flag is enough to turn a flag off for what lies
// below.
UiGroupState ApplyGroups(UiGroupState s, const GameObject& go) {
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
        const auto* g = dynamic_cast<const CanvasGroup*>(go.componentAt(i));
        if (!g || !g->alive() || !g->enabled()) continue;
        // Drops what was gathered so far, including groups earlier on this same object, before
        // this group's own values are applied.
        if (g->ignoreParentGroups()) s = UiGroupState{};
        s.alpha *= g->alpha();
        s.interactable = s.interactable && g->interactable();
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts();
    }
    return s;
}

// Climbs from `go` to the top of the hierarchy, then works down again from the topmost canvas,
// because a rectangle depends on its parent's. Returns false without touching the outputs if there
// is no canvas on the way. The two pointers may be null when the caller doesn't need them.
bool Resolve(const GameObject& go, UiNode& node, UiGroupState* groups, bool* canvasesEnabled) {
    constexpr int kMaxDepth = 128;
    const GameObject* chain[kMaxDepth];
    int n = 0;
    int top = -1;  // index of the topmost canvas in the chain
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        // The chain lives on the stack, so depth is limited: 128 objects including `go` still fit,
        // one more fails.
        if (n == kMaxDepth) return false;
        chain[n] = &t->gameObject();
        // Overwritten at each canvas met, so it ends at the highest one. Objects above that canvas
        // take no part in layout or groups.
        if (CanvasOn(*chain[n])) top = n;
        ++n;
    }
    if (top < 0) return false;
    const Canvas& root = *CanvasOn(*chain[top]);
    node = RootNode(root, ScreenSize(go.world()));
    UiGroupState g = ApplyGroups(UiGroupState{}, *chain[top]);
    bool enabled = root.enabled();
    // Starts just below the root canvas and ends at index 0, which is `go`. If `go` holds the root
    // canvas, the loop does not run and the root node is the answer.
    for (int i = top - 1; i >= 0; --i) {
        node = ChildNode(node, *chain[i]);
        g = ApplyGroups(g, *chain[i]);
        // A nested canvas is laid out like an ordinary child, but one disabled canvas on the path
        // makes the whole result disabled.
        if (const Canvas* c = CanvasOn(*chain[i])) enabled = enabled && c->enabled();
    }
    if (groups) *groups = g;
    if (canvasesEnabled) *canvasesEnabled = enabled;
    return true;
}

// Four corners are needed because a rotation can make any of them the extreme one. The box is
// upright, so a unit square turned by 45 degrees yields a side of about 1.41.
UiRect ScreenBounds(const Affine2& m, const UiRect& r) {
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

// ---------------------------------------------------------------------------------------------
// RectTransform

void RectTransform::SetOffsetMin(Vector2 v) {
    // Moves the lower left corner and leaves the upper right one in place. With pivot 0.5 and an
    // offset of 10, the width drops by 10 and the pivot moves by 5: the left edge moves 10, the
    // right edge 0.
    const Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2{offset.x * (1 - pivot_.x), offset.y * (1 - pivot_.y)};
}

void RectTransform::SetOffsetMax(Vector2 v) {
    // The mirror case: the size grows by the offset and the pivot moves by its own fraction of it,
    // which keeps the lower left corner still.
    const Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2{offset.x * pivot_.x, offset.y * pivot_.y};
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {-(left + right), -(bottom + top)};
    // The pivot sits at its fraction of the inset rectangle.
    anchoredPosition_ = {left * (1 - pivot_.x) - right * pivot_.x, bottom * (1 - pivot_.y) - top * pivot_.y};
}

// In local units with the pivot at the origin. Nothing is cached: the parent chain is resolved
// anew at each call, so changes to ancestors show at once, at the cost of a walk.
UiRect RectTransform::rect() const {
    UiNode n;
    if (ui::Resolve(gameObject(), n)) return n.rect;
    // Outside a canvas: the size as written, around the pivot.
    return {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
}

// In pixels, and upright even for a rotated object, so it may be larger than the object itself.
// Outside a canvas it is a default rectangle.
UiRect RectTransform::screenRect() const {
    UiNode n;
    if (!ui::Resolve(gameObject(), n)) return {};
    return ui::ScreenBounds(n.toScreen, n.rect);
}

bool RectTransform::LocalToScreen(Vector2 local, Vector2& screen) const {
    UiNode n;
    if (!ui::Resolve(gameObject(), n)) return false;
    screen = n.toScreen.Apply(local);
    return true;
}

// Fails without a canvas, and also when a scale of zero somewhere on the path leaves no way back
// from screen to local. `local` is unchanged then.
bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
    UiNode n;
    Affine2 inv;
    if (!ui::Resolve(gameObject(), n) || !n.toScreen.Invert(inv)) return false;
    local = inv.Apply(screen);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Canvas and CanvasGroup

float Canvas::scaleFactor() const {
    // Each canvas found further up replaces the last, so the topmost one decides. A nested canvas
    // reports the root's scale and its own scale settings are not consulted.
    const Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
    if (root->scaleMode_ == ScaleMode::ConstantPixelSize) return root->scaleFactor_ > 0 ? root->scaleFactor_ : 1;
    // RootNode puts the scale into `a`, as the root map has no rotation.
    return ui::RootNode(*root, ui::ScreenSize(world())).toScreen.a;
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

// Returns this canvas itself when no ancestor carries one.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

// Registers the canvas for traversal. The sequence number breaks ties between equal sort orders;
// it is handed out once, with 0 meaning none yet, so disabling and enabling again does not change
// the canvas's place.
void Canvas::OnEnabled() {
    UiSystem& ui = UiSystem::Of(world());
    if (sequence_ == 0) sequence_ = ui.NextCanvasSequence();
    auto& v = ui.canvases();
    // The search keeps a canvas from being listed, and so drawn, twice.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Canvas::OnDisabled() {
    auto& v = UiSystem::Of(world()).canvases();
    // The remaining canvases keep their relative order, which suits the insertion sort in
    // SortCanvases. A canvas that isn't listed changes nothing.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void CanvasGroup::SetInteractable(bool on) {
    // Setting the same value again is silent, so handlers run for real changes and not for
    // repeated assignments.
    if (interactable_ == on) return;
    interactable_ = on;
    NotifyChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool on) {
    if (blocksRaycasts_ == on) return;
    blocksRaycasts_ = on;
    NotifyChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool on) {
    // Also announced, since it decides whether groups further up count for the objects below.
    if (ignoreParentGroups_ == on) return;
    ignoreParentGroups_ = on;
    NotifyChanged();
}

namespace {
// Depth first, an object's own components before its children. An inactive object ends the walk
// for its whole subtree. Nested groups don't stop it, so a handler may be told although its
// effective state is the same and should ask AllowsInteraction.
void NotifyTree(GameObject& go) {
    if (!go.activeInHierarchy()) return;
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
        Component* c = go.componentAt(i);
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<CanvasGroupChangedHandler*>(c)) h->OnCanvasGroupChanged();
    }
    for (std::size_t i = 0; i < go.transform().childCount(); ++i) NotifyTree(go.transform().GetChild(i)->gameObject());
}
}  // namespace

void CanvasGroup::NotifyChanged() {
    // A destroyed group must not start a walk over its object's tree.
    if (alive()) NotifyTree(gameObject());
}

// Answers from the parent chain alone, without a canvas or layout. It climbs from the object
// upwards, so the first enabled group that is not interactable settles it.
bool CanvasGroup::AllowsInteraction(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        const GameObject& o = t->gameObject();
        bool stop = false;
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            const auto* g = dynamic_cast<const CanvasGroup*>(o.componentAt(i));
            if (!g || !g->alive() || !g->enabled()) continue;
            if (!g->interactable()) return false;
            // The walk ends after this object and not at once, so the other groups on the same
            // object are still heard.
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Graphics

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

namespace {
double Now(World& w, bool unscaled) { return unscaled ? w.time().unscaledTime : w.time().time; }
}  // namespace

// The fade is worked out from the clock when asked, so nothing has to advance it per frame. Half a
// second into a two second fade, t is 0.25; the clamp holds the target once the time is over.
Color Graphic::tintColor() const {
    // Without a duration the target holds immediately, and the division below is avoided.
    if (fadeDuration_ <= 0) return fadeTo_;
    const double elapsed = Now(world(), fadeUnscaled_) - fadeStart_;
    const float t = static_cast<float>(std::clamp(elapsed / fadeDuration_, 0.0, 1.0));
    return Color::Lerp(fadeFrom_, fadeTo_, t);
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // Starting from the tint as it is now lets a new fade interrupt a running one without a jump.
    // It must be read before the fade fields are overwritten.
    const Color now = tintColor();
    // Alpha then stays at its current value for the whole fade, even if an earlier fade was still
    // changing it.
    if (!useAlpha) target.a = now.a;
    fadeFrom_ = now;
    fadeTo_ = target;
    fadeUnscaled_ = ignoreTimeScale;
    // Has to use the same clock that tintColor will read, or the elapsed time would be
    // meaningless.
    fadeStart_ = Now(world(), ignoreTimeScale);
    fadeDuration_ = duration > 0 ? duration : 0;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The colour channels are held at their present value, so a colour fade still in progress
    // stops here.
    Color target = tintColor();
    target.a = alpha;
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

// Appends two triangles that share the diagonal from lower left to upper right. Emitter relies on
// the first three vertices being lower left, upper left and upper right, so keep this order.
void Graphic::AddQuad(std::vector<UiVertex>& out, UiRect r, UiRect uv, Color c) {
    // Corners: lower left, upper left, upper right, lower right (local y up; uv v down).
    const UiVertex ll{{r.x, r.y}, {uv.x, uv.y + uv.height}, c};
    const UiVertex ul{{r.x, r.yMax()}, {uv.x, uv.y}, c};
    const UiVertex ur{{r.xMax(), r.yMax()}, {uv.x + uv.width, uv.y}, c};
    const UiVertex lr{{r.xMax(), r.y}, {uv.x + uv.width, uv.y + uv.height}, c};
    out.push_back(ll);
    out.push_back(ul);
    out.push_back(ur);
    out.push_back(ur);
    out.push_back(lr);
    out.push_back(ll);
}

void Graphic::PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const {
    AddQuad(out, local, {0, 0, 1, 1}, color());
}

// The point is taken back into local space, which makes the test exact for rotated objects too.
// The raycast flag, canvas groups and enabled state are not considered here.
bool Graphic::HitTest(Vector2 screen) const {
    UiNode n;
    Affine2 inv;
    if (!ui::Resolve(gameObject(), n) || !n.toScreen.Invert(inv)) return false;
    return n.rect.Contains(inv.Apply(screen));
}

// Cuts the rectangle and the uv range by the same fraction, so filling uncovers the picture
// instead of squeezing it. Radial fills come back uncut, since PopulateMesh builds them as
// triangles.
void Image::FilledRects(const UiRect& local, UiRect& rect, UiRect& uv) const {
    const Sprite* s = overrideSprite();
    rect = local;
    uv = s ? s->uvRect : UiRect{0, 0, 1, 1};
    if (type_ != Type::Filled || fillMethod_ == FillMethod::Radial360) return;
    const float f = fillAmount_;
    if (fillMethod_ == FillMethod::Horizontal) {
        // Origin 1 keeps the right part. With f = 0.25, a rect from 0 to 100 becomes x = 75, width
        // 25, and the uv range starts at 0.75. The start must be moved before the widths are cut
        // below.
        if (fillOrigin_ == 1) {
            rect.x += rect.width * (1 - f);
            uv.x += uv.width * (1 - f);
        }
        rect.width *= f;
        uv.width *= f;
    } else {
        // Local y runs up but v runs down, so exactly one of the two starts moves. Filled a
        // quarter from the bottom, the rect keeps its y while uv.y moves from 0 to 0.75.
        if (fillOrigin_ == 1) {
            rect.y += rect.height * (1 - f);  // from the top: keep the upper part
        } else {
            uv.y += uv.height * (1 - f);  // from the bottom: keep the lower part of the picture
        }
        rect.height *= f;
        uv.height *= f;
    }
}

namespace {

// Maps a local point to its place in the uv range, with the vertical fraction measured from the
// top edge. A rectangle without width or height yields fraction 0 instead of a division by zero.
Vector2 UvAt(const UiRect& local, const UiRect& uv, Vector2 p) {
    const float fx = local.width != 0 ? (p.x - local.x) / local.width : 0;
    const float fy = local.height != 0 ? (local.yMax() - p.y) / local.height : 0;
    return {uv.x + fx * uv.width, uv.y + fy * uv.height};
}

// The point where a ray from the rectangle's centre at `angle` (radians, 0 = up, clockwise)
// leaves the rectangle.
Vector2 RimPoint(const UiRect& r, float angle) {
    const Vector2 c = r.center();
    const float dx = std::sin(angle), dy = std::cos(angle);
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The nearer of the two side distances wins. Sine and cosine are not both tiny at one angle,
    // so this start value is always replaced. For a 100x50 rectangle at angle 0, t is 25, the
    // middle of the top edge.
    float t = 1e30f;
    if (std::fabs(dx) > 1e-6f) t = std::min(t, hw / std::fabs(dx));
    if (std::fabs(dy) > 1e-6f) t = std::min(t, hh / std::fabs(dy));
    return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

// Builds a radial fan, a plain quad or a rounded fan. Upright images without mesh effects normally
// bypass this, as Emitter sends them as rectangle or image commands; radial fills always come
// through here.
void Image::PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const {
    const Color c = color();
    const Sprite* s = overrideSprite();
    const UiRect suv = s ? s->uvRect : UiRect{0, 0, 1, 1};
    if (type_ == Type::Filled && fillMethod_ == FillMethod::Radial360) {
        if (fillAmount_ <= 0 || local.width <= 0 || local.height <= 0) return;
        constexpr float kTwoPi = 6.28318530718f;
        // Negative for an anticlockwise fill. An amount of 0.25 clockwise sweeps a quarter turn,
        // from the top to the right.
        const float sweep = kTwoPi * fillAmount_ * (fillClockwise_ ? 1.0f : -1.0f);
        // Samples every few degrees plus the corners, so the rim follows the rectangle exactly.
        const float corner = std::atan2(local.width * 0.5f, local.height * 0.5f);
        // Clockwise angles of the upper right, lower right, lower left and upper left corners, in
        // ascending order. For a square they are 45, 135, 225 and 315 degrees.
        const float corners[4] = {corner, kTwoPi * 0.5f - corner, kTwoPi * 0.5f + corner, kTwoPi - corner};
        // 48 steps make a full turn, 7.5 degrees apart; a quarter fill takes 12. At least one step
        // remains for a tiny amount.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(fillAmount_) * 48)));
        const Vector2 centre = local.center();
        const UiVertex cv{centre, UvAt(local, suv, centre), c};
        float prevA = 0;
        Vector2 prev = RimPoint(local, 0);
        // Adds the triangle from the centre to the last rim point and the new one, then makes the
        // new one the last. The corner loops below depend on prevA being moved on here.
        auto emit = [&](float a) {
            const Vector2 p = RimPoint(local, a);
            out.push_back(cv);
            out.push_back({prev, UvAt(local, suv, prev), c});
            out.push_back({p, UvAt(local, suv, p), c});
            prev = p;
            prevA = a;
        };
        for (int k = 1; k <= steps; ++k) {
            const float a = sweep * static_cast<float>(k) / static_cast<float>(steps);
            // A corner lying between two samples gets its own triangle, otherwise the fan would
            // cut it off. The strict comparisons keep a corner that coincides with a sample from
            // being added twice.
            if (sweep >= 0) {
                for (int i = 0; i < 4; ++i)
                    if (corners[i] > prevA && corners[i] < a) emit(corners[i]);
            } else {
                // Angles are negative in this direction, so the corners are shifted by a full turn
                // and taken backwards: the upper left one, 315 degrees in a square, comes first as
                // -45.
                for (int i = 3; i >= 0; --i)
                    if (corners[i] - kTwoPi < prevA && corners[i] - kTwoPi > a) emit(corners[i] - kTwoPi);
            }
            emit(a);
        }
        return;
    }
    UiRect rect, uv;
    FilledRects(local, rect, uv);
    if (rect.width <= 0 || rect.height <= 0) return;
    // A radius above half the shorter side would make opposite arcs overlap.
    const float radius = std::min(cornerRadius_, std::min(rect.width, rect.height) * 0.5f);
    // A sprite is drawn as a plain quad whatever the corner radius is.
    if (s || radius <= 0) {
        AddQuad(out, rect, uv, c);
        return;
    }
    // Rounded rectangle: a fan from the centre around the four arcs.
    constexpr int kArc = 6;
    const Vector2 centre = rect.center();
    // Arc centres clockwise from the upper right, matching the quarter turn that q adds to the
    // angle.
    const Vector2 arcs[4] = {{rect.xMax() - radius, rect.yMax() - radius},
                             {rect.xMax() - radius, rect.y + radius},
                             {rect.x + radius, rect.y + radius},
                             {rect.x + radius, rect.yMax() - radius}};
    Vector2 first{}, prev{};
    bool have = false;
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k <= kArc; ++k) {
            // Seven points per arc; q = 1 and k = 3 give 1.5 quarter turns, or 135 degrees, in the
            // lower right. The straight sides come from joining the last point of one arc to the
            // first of the next.
            const float a = (static_cast<float>(q) + static_cast<float>(k) / kArc) * 1.5707963f;  // clockwise from up
            const Vector2 p{arcs[q].x + std::sin(a) * radius, arcs[q].y + std::cos(a) * radius};
            if (have) {
                out.push_back({centre, UvAt(rect, uv, centre), c});
                out.push_back({prev, UvAt(rect, uv, prev), c});
                out.push_back({p, UvAt(rect, uv, p), c});
            } else {
                first = p;
                have = true;
            }
            prev = p;
        }
    // Closes the fan from the last point back to the first; without it the top edge would miss a
    // wedge.
    out.push_back({centre, UvAt(rect, uv, centre), c});
    out.push_back({prev, UvAt(rect, uv, prev), c});
    out.push_back({first, UvAt(rect, uv, first), c});
}

void RawImage::PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const {
    AddQuad(out, local, uvRect_, color());
}

void Text::PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const {
    // The text's box; the backend lays the glyphs out inside it.
    AddQuad(out, local, {0, 0, 1, 1}, color());
}

// ---------------------------------------------------------------------------------------------
// EventTrigger

EventTrigger::Callback& EventTrigger::Get(UiEventType type) {
    for (auto& e : triggers_)
        if (e->eventID == type) return e->callback;
    triggers_.push_back(std::make_unique<Entry>());
    triggers_.back()->eventID = type;
    return triggers_.back()->callback;
}

bool EventTrigger::HasEntry(UiEventType type) const {
    for (const auto& e : triggers_)
        if (e->eventID == type) return true;
    return false;
}

void EventTrigger::Raise(UiEventType type, UiEventData& e) {
    // Entries added by a listener are not raised for this event (the count is fixed first).
    const std::size_t n = triggers_.size();
    // The list is indexed afresh at each step because a listener may add entries and make the
    // vector move its storage.
    for (std::size_t i = 0; i < n; ++i)
        if (triggers_[i]->eventID == type) triggers_[i]->callback.Raise(e);
}

// ---------------------------------------------------------------------------------------------
// The UI system: its engine system, traversal, raycasts and drawing

struct UiSystem::DrawState {
    // Kept between frames so that its buffers can be reused. Its address is published to the
    // world, so it must stay put.
    UiDrawList list;
    std::vector<UiVertex> mesh;  // a graphic's vertices in local space
    std::vector<Canvas*> roots;  // canvases drawn this frame, in order
};

namespace {

// Ties the UI to the world's frame: input is handled in the input phase, and the draw list is
// rebuilt in the late phase, when objects have moved.
class UiEngineSystem final : public EngineSystem {
public:
    explicit UiEngineSystem(World& w) : ui(w), world_(w) { w.internals().uiDrawList = &ui.drawState().list; }
    ~UiEngineSystem() override {
        // Withdraws the published list before `ui` is destroyed, but leaves the pointer alone if
        // it has since been set to another list.
        if (world_.internals().uiDrawList == &ui.drawState().list) world_.internals().uiDrawList = nullptr;
    }
    int order() const override { return 1000; }  // after the camera rigs and animation
    void OnInputPhase(World&) override { ui.ProcessInput(); }
    void OnLatePhase(World&) override { ui.BuildDrawList(); }
    UiSystem ui;

private:
    World& world_;
};

// Visits every graphic that is drawn, in drawing order (back to front), with the parts of its
// object, its node and the canvas-group state that applies to it.
template <class Visit>
void VisitTree(GameObject& go, const ui::ObjectParts& parts, const UiNode& node, const UiGroupState& groups,
               Visit& visit) {
    // With one graphic, the usual case, the pointer from Scan saves a second walk. Several are
    // visited in component order, so later ones lie on top.
    if (parts.graphics == 1) {
        if (parts.graphic->enabled()) visit(*parts.graphic, parts, node, groups);
    } else if (parts.graphics > 1) {
        for (std::size_t i = 0; i < go.componentCount(); ++i) {
            Component* c = go.componentAt(i);
            if (!c->alive() || !c->enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c)) visit(*g, parts, node, groups);
        }
    }
    Transform& t = go.transform();
    // Children follow their parent and later siblings follow earlier ones, which is what puts them
    // in front.
    for (std::size_t i = 0; i < t.childCount(); ++i) {
        GameObject& child = t.GetChild(i)->gameObject();
        if (!child.alive() || !child.activeSelf()) continue;
        ui::ObjectParts cp;
        ui::Scan(child, cp);
        // The whole subtree is left out here. VisitAll reaches an enabled canvas with its own
        // sorting through the canvas list, so going into it as well would draw it twice.
        if (cp.canvas && (!cp.canvas->enabled() || cp.canvas->overrideSorting()))
            continue;  // hidden, or drawn at its own sort order
        const UiNode childNode = ui::ChildNode(node, child.transform(), cp.rect);
        // The parent's state is passed straight on when the child has no groups.
        VisitTree(child, cp, childNode, cp.groups ? ui::ApplyGroups(groups, child) : groups, visit);
    }
}

}  // namespace

UiSystem& UiSystem::Of(World& world) { return world.internals().System<UiEngineSystem>().ui; }

UiSystem::UiSystem(World& world) : world_(world), draw_(std::make_unique<DrawState>()) {
    canvases_.reserve(32);
    draw_->roots.reserve(32);
    draw_->mesh.reserve(256);
}

// Defined here because deleting DrawState through the unique_ptr needs its complete type.
UiSystem::~UiSystem() = default;

// Lower sort orders come first and are drawn further back; equal ones follow the order in which
// they were first enabled.
void UiSystem::SortCanvases() const {
    // Insertion sort: the list is short and nearly sorted from frame to frame, and it allocates nothing.
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        std::size_t j = i;
        auto before = [](const Canvas* x, const Canvas* y) {
            return x->sortOrder() != y->sortOrder() ? x->sortOrder() < y->sortOrder()
                                                    : x->firstEnabledSequence() < y->firstEnabledSequence();
        };
        // Shifts larger entries right until `c` fits: orders 0, 5, 3 become 0, 3, 5 with one move.
        while (j > 0 && before(c, canvases_[j - 1])) {
            canvases_[j] = canvases_[j - 1];
            --j;
        }
        canvases_[j] = c;
    }
}

namespace {

// Runs `visit` over the graphics of every drawn canvas, back to front.
template <class Visit>
void VisitAll(const std::vector<Canvas*>& canvases, Visit& visit) {
    for (Canvas* c : canvases) {
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        // A nested canvas without its own sorting is met by VisitTree on the way down from its
        // ancestor.
        if (!c->isRootCanvas() && !c->overrideSorting()) continue;  // drawn inside its ancestor
        UiNode node;
        UiGroupState groups;
        bool enabled = true;
        // Resolving from the topmost canvas gives a separately sorted canvas its ancestors' layout
        // and groups. It stays hidden if a canvas above it is disabled.
        if (!ui::Resolve(c->gameObject(), node, &groups, &enabled) || !enabled) continue;
        ui::ObjectParts parts;
        ui::Scan(c->gameObject(), parts);
        VisitTree(c->gameObject(), parts, node, groups, visit);
    }
}

}  // namespace

// Like RectTransform::screenRect, but needs no RectTransform and reports a missing canvas; `out`
// is then unchanged.
bool UiSystem::ScreenRectOf(const GameObject& go, UiRect& out) {
    UiNode n;
    if (!ui::Resolve(go, n)) return false;
    out = ui::ScreenBounds(n.toScreen, n.rect);
    return true;
}

// Graphics are visited back to front and each hit replaces the one before, so the last one left is
// the frontmost. Null means nothing was hit. Colour plays no part: a fully transparent graphic can
// still be hit.
Graphic* UiSystem::Raycast(Vector2 screen) const {
    // Sort orders may have changed since the last draw, so the list can't be assumed to be in
    // order.
    SortCanvases();
    Graphic* top = nullptr;
    auto visit = [&](Graphic& g, const ui::ObjectParts&, const UiNode& node, const UiGroupState& groups) {
        // A graphic that is no target is passed over and lets the point through to what lies
        // behind it.
        if (!g.raycastTarget() || !groups.blocksRaycasts) return;
        Affine2 inv;
        if (node.toScreen.Invert(inv) && node.rect.Contains(inv.Apply(screen))) top = &g;
    };
    VisitAll(canvases_, visit);
    return top;
}

// Appends the hits, frontmost first, after whatever `out` already holds.
void UiSystem::RaycastAll(Vector2 screen, std::vector<Graphic*>& out) const {
    SortCanvases();
    const std::size_t start = out.size();
    auto visit = [&](Graphic& g, const ui::ObjectParts&, const UiNode& node, const UiGroupState& groups) {
        if (!g.raycastTarget() || !groups.blocksRaycasts) return;
        Affine2 inv;
        if (node.toScreen.Invert(inv) && node.rect.Contains(inv.Apply(screen))) out.push_back(&g);
    };
    VisitAll(canvases_, visit);
    // The hits arrive back to front. Only the new part is turned round, so the caller's earlier
    // entries stay as they were.
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The visitor that turns graphics into draw commands. It prefers a compact text, image or
// rectangle command and falls back to triangles in screen space. Shadows are issued before their
// graphic so that they lie behind it.
class Emitter {
public:
    Emitter(UiDrawList& list, std::vector<UiVertex>& mesh) : list_(list), mesh_(mesh) {}

    void operator()(Graphic& g, const ui::ObjectParts& parts, const UiNode& node, const UiGroupState& groups) {
        const GameObject& go = g.gameObject();
        const Color tint = g.tintColor();
        Color col = Mul(g.color(), tint);
        col.a *= groups.alpha;
        const Shadow* shadow = parts.shadow;
        Color shadowCol{};
        if (shadow) {
            shadowCol = shadow->effectColor();
            // With useGraphicAlpha the shadow fades with the graphic: 0.5 over a graphic at 0.4
            // gives 0.2. Otherwise just the canvas groups dim it.
            shadowCol.a *= shadow->useGraphicAlpha() ? col.a : groups.alpha;
            if (shadowCol.a <= 0) shadow = nullptr;
        }
        // A fully transparent graphic still goes on if its shadow has an alpha of its own.
        if (col.a <= 0 && !shadow) return;
        const Affine2& m = node.toScreen;
        // Mapped as a direction, without the translation, so the distance grows with the canvas
        // scale: (1, -1) at scale 2 becomes two pixels right and two down.
        const Vector2 shadowShift = shadow ? m.ApplyDir(shadow->effectDistance()) : Vector2{};

        auto* text = g.shape() == Graphic::Shape::Text ? static_cast<Text*>(&g) : nullptr;
        auto* image = g.shape() == Graphic::Shape::Image ? static_cast<Image*>(&g) : nullptr;
        auto* raw = g.shape() == Graphic::Shape::RawImage ? static_cast<RawImage*>(&g) : nullptr;
        const bool effects = parts.effects;
        // Rectangle and image commands hold an upright rectangle, so a rotation or an effect on
        // the vertices rules them out.
        const bool plain = m.axisAligned() && !effects;

        if (text) {
            if (text->text().empty()) return;
            // Text stays a box even when rotated: the command gets the upright bounds of the
            // turned rectangle.
            UiRect rect = ui::ScreenBounds(m, node.rect);
            // A negative scale mirrors the glyphs as it mirrors the box.
            bool flipX = m.a<0, flipY = m.d> 0;
            if (effects) {
                // The text's box goes through the effects; the glyphs follow the box it becomes.
                mesh_.clear();
                text->PopulateMesh(node.rect, mesh_);
                ApplyEffects(go);
                // With fewer than three vertices left there are no corners to read, and the box
                // and flips from before the effects stand.
                if (mesh_.size() >= 3) {
                    const Vector2 ll = m.Apply(mesh_[0].position), ul = m.Apply(mesh_[1].position),
                                  ur = m.Apply(mesh_[2].position);
                    // Normally the upper right corner lies to the right of the upper left one, and
                    // the upper left one has the smaller screen y. The reverse means that the
                    // effects or the map have mirrored the box.
                    flipX = ur.x < ul.x;
                    flipY = ul.y > ll.y;
                    UiRect b{};
                    Bounds(b, m);
                    rect = b;
                }
            }
            // Glyph size follows the vertical scale: size 24 at scale 1.8 becomes 43.2 pixels.
            const float size = text->fontSize() * m.yScale();
            if (shadow) AddText(*text, Shifted(rect, shadowShift), shadowCol, size, flipX, flipY);
            if (col.a > 0) AddText(*text, rect, col, size, flipX, flipY);
            return;
        }
        const bool radial =
            image && image->type() == Image::Type::Filled && image->fillMethod() == Image::FillMethod::Radial360;
        if (plain && image && !radial) {
            // The fill is cut in local space before mapping, so its origin keeps its meaning on a
            // mirrored object.
            UiRect local, uv;
            image->FilledRects(node.rect, local, uv);
            if (local.width <= 0 || local.height <= 0) return;
            const UiRect rect = ui::ScreenBounds(m, local);
            const Sprite* s = image->overrideSprite();
            MirrorUv(m, uv);
            if (s) {
                if (shadow) AddImage(Shifted(rect, shadowShift), s->texture, uv, shadowCol);
                if (col.a > 0) AddImage(rect, s->texture, uv, col);
            } else {
                // The radius is limited in local units, as in PopulateMesh, and then scaled to
                // pixels. A radius of 30 on 100x40 becomes 20, and 40 pixels at scale 2; the
                // smaller scale decides if they differ.
                const float radius = std::min(image->cornerRadius(), std::min(local.width, local.height) * 0.5f) *
                                     std::min(m.xScale(), m.yScale());
                if (shadow) AddRect(Shifted(rect, shadowShift), shadowCol, radius);
                if (col.a > 0) AddRect(rect, col, radius);
            }
            return;
        }
        if (plain && raw) {
            const UiRect rect = ui::ScreenBounds(m, node.rect);
            UiRect uv = raw->uvRect();
            MirrorUv(m, uv);
            if (shadow) AddImage(Shifted(rect, shadowShift), raw->texture(), uv, shadowCol);
            if (col.a > 0) AddImage(rect, raw->texture(), uv, col);
            return;
        }
        // Everything else goes as triangles: custom graphics, radial fills, effects, rotations.
        mesh_.clear();
        // Effects work on local coordinates, so they have to run before the vertices are mapped to
        // the screen below.
        g.PopulateMesh(node.rect, mesh_);
        ApplyEffects(go);
        if (mesh_.empty()) return;
        auto& out = list_.vertices();
        if (shadow) {
            // Meshes share one vertex array in the list; a command refers to its part by first
            // index and count.
            const uint32_t first = static_cast<uint32_t>(out.size());
            for (const UiVertex& v : mesh_) {
                Color sc = shadow->effectColor();
                // Worked out per vertex instead of using shadowCol, because an effect may have
                // given the vertices different alphas.
                sc.a *= shadow->useGraphicAlpha() ? v.color.a * tint.a * groups.alpha : groups.alpha;
                out.push_back({m.Apply(v.position) + shadowShift, v.uv, sc});
            }
            AddMesh(g.mainTexture(), first, static_cast<uint32_t>(out.size()) - first);
        }
        if (col.a > 0) {
            const uint32_t first = static_cast<uint32_t>(out.size());
            for (const UiVertex& v : mesh_) {
                // The meshes built in this file already carry color(), so only the tint and the
                // group alpha are applied; multiplying by `col` would count the colour twice.
                Color vc = Mul(v.color, tint);
                vc.a *= groups.alpha;
                out.push_back({m.Apply(v.position), v.uv, vc});
            }
            AddMesh(g.mainTexture(), first, static_cast<uint32_t>(out.size()) - first);
        }
    }

private:
    // Effects run in component order, each on the mesh the previous one left behind.
    void ApplyEffects(const GameObject& go) {
        for (std::size_t i = 0; i < go.componentCount(); ++i) {
            Component* c = go.componentAt(i);
            if (!c->alive()) continue;
            auto* u = dynamic_cast<UiComponent*>(c);
            if (u && u->uiKind() == UiComponent::Kind::MeshEffect) static_cast<MeshEffect*>(u)->ModifyMesh(mesh_);
        }
    }
    // Needs a mesh with vertices, or the start values would come out as an inside-out box; the
    // caller checks for three.
    void Bounds(UiRect& b, const Affine2& m) const {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const UiVertex& v : mesh_) {
            const Vector2 p = m.Apply(v.position);
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        b = {x0, y0, x1 - x0, y1 - y0};
    }
    // A negative scale mirrors the picture: the uv rectangle runs the other way.
    static void MirrorUv(const Affine2& m, UiRect& uv) {
        // The same span is read backwards: x = 0.2 with width 0.5 becomes x = 0.7 with width -0.5.
        if (m.a < 0) {
            uv.x += uv.width;
            uv.width = -uv.width;
        }
        if (m.d > 0) {  // local y up maps to screen y down unless the object is mirrored
            uv.y += uv.height;
            uv.height = -uv.height;
        }
    }
    static UiRect Shifted(UiRect r, Vector2 by) { return {r.x + by.x, r.y + by.y, r.width, r.height}; }
    void AddRect(const UiRect& r, Color c, float radius) {
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Rect;
        cmd.rect = r;
        cmd.color = c;
        cmd.radius = radius;
    }
    void AddImage(const UiRect& r, const Texture2D* tex, const UiRect& uv, Color c) {
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Image;
        cmd.rect = r;
        cmd.texture = tex;
        cmd.uvRect = uv;
        cmd.color = c;
    }
    void AddText(const Text& t, const UiRect& r, Color c, float size, bool flipX, bool flipY) {
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Text;
        cmd.rect = r;
        cmd.color = c;
        cmd.text.assign(t.text());
        cmd.font = t.font();
        cmd.fontSize = size;
        cmd.align = t.alignment();
        cmd.flipX = flipX;
        cmd.flipY = flipY;
    }
    void AddMesh(const Texture2D* tex, uint32_t first, uint32_t count) {
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Mesh;
        cmd.texture = tex;
        cmd.firstVertex = first;
        cmd.vertexCount = count;
    }
    UiDrawList& list_;
    std::vector<UiVertex>& mesh_;
};

}  // namespace

// Rebuilds the list from nothing each time. Sorting has to come before the visit, since commands
// are added in drawing order. Raycasts do their own traversal and don't depend on this list.
void UiSystem::BuildDrawList() {
    draw_->list.Clear();
    SortCanvases();
    Emitter emit(draw_->list, draw_->mesh);
    VisitAll(canvases_, emit);
}

}  // namespace sb
