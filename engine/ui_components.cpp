// The UI components: rectangle transforms, canvases and canvas groups, graphics and the event trigger.
#include <algorithm>
#include <cmath>

#include "engine/ui_internal.h"
#include "engine/ui_layout.h"
#include "platform/engine/world.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// RectTransform

void RectTransform::SetOffsetMin(Vector2 v) {
    // Raising the lower left corner by `offset` takes that much off the size, and the pivot
    // follows by the (1 - pivot) share, so the upper right corner stays put. With pivot 0.5 and an
    // x offset of 10, the width drops by 10 and the position rises by 5: the left edge moves 10,
    // the right edge 0.
    const Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2{offset.x * (1 - pivot_.x), offset.y * (1 - pivot_.y)};
}

// Mirror case of SetOffsetMin: the size grows by the offset and the pivot moves by its own share,
// which leaves the lower left corner where it was.
void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2{offset.x * pivot_.x, offset.y * pivot_.y};
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    // With the anchors on the parent's corners, sizeDelta_ is the difference from the parent's
    // size, hence negative for positive insets. Left 10, right 30 and pivot 0.5 give a width delta
    // of -40 and an x position of 5 - 15 = -10.
    sizeDelta_ = {-(left + right), -(bottom + top)};
    // The pivot sits at its fraction of the inset rectangle.
    anchoredPosition_ = {left * (1 - pivot_.x) - right * pivot_.x, bottom * (1 - pivot_.y) - top * pivot_.y};
}

UiRect RectTransform::rect() const {
    UiNode n;
    if (ui::Resolve(gameObject(), n)) return n.rect;
    // Outside a canvas: the size as written, around the pivot.
    return {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
}

UiRect RectTransform::screenRect() const {
    UiNode n;
    // Failure isn't reported here: an object that can't be resolved yields a default UiRect.
    // Callers that must tell the difference can use LocalToScreen, which returns false.
    if (!ui::Resolve(gameObject(), n)) return {};
    return ui::ScreenBounds(n.toScreen, n.rect);
}

bool RectTransform::LocalToScreen(Vector2 local, Vector2& screen) const {
    UiNode n;
    // `screen` is left untouched when this returns false, so callers must check the result before
    // using it.
    if (!ui::Resolve(gameObject(), n)) return false;
    screen = n.toScreen.Apply(local);
    return true;
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
    UiNode n;
    Affine2 inv;
    // The order matters: `n` holds a usable transform only after Resolve succeeds. A transform
    // that can't be inverted, such as one with a zero scale, also fails, and `local` keeps its old
    // value.
    if (!ui::Resolve(gameObject(), n) || !n.toScreen.Invert(inv)) return false;
    local = inv.Apply(screen);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Canvas and CanvasGroup

float Canvas::scaleFactor() const {
    const Canvas* root = this;
    // The walk goes on past the first canvas it meets, so the last one found, the outermost,
    // decides the scale for every canvas nested in it.
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
    // A factor of zero or less counts as 1, so a constant-size canvas can't collapse or mirror
    // through this value.
    if (root->scaleMode_ == ScaleMode::ConstantPixelSize) return root->scaleFactor_ > 0 ? root->scaleFactor_ : 1;
    // The other scale modes depend on the current screen size, so the factor is read from the
    // root's computed transform and not from a stored field.
    return ui::RootNode(*root, ui::ScreenSize(world())).toScreen.a;
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::OnEnabled() {
    UiSystem& ui = UiSystem::Of(world());
    // Zero means no number has been given yet. The number is kept through later disabling and
    // enabling, so a canvas doesn't get a new one each time it is switched back on.
    if (sequence_ == 0) sequence_ = UiInternals::NextCanvasSequence(ui);
    auto& v = UiInternals::Canvases(ui);
    // The search keeps a canvas from being listed twice if it is enabled again while still
    // registered.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Canvas::OnDisabled() {
    auto& v = UiInternals::Canvases(UiSystem::Of(world()));
    // Removing keeps the order of the remaining canvases, and does nothing if this one isn't
    // listed.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void CanvasGroup::SetInteractable(bool on) {
    // Setting the same value again returns early, since NotifyChanged walks the whole subtree. The
    // other two setters do the same.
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
    if (ignoreParentGroups_ == on) return;
    ignoreParentGroups_ = on;
    NotifyChanged();
}

namespace {
void NotifyTree(GameObject& go) {
    // An inactive object ends the walk for its whole subtree, as nothing below it can be active
    // either.
    if (!go.activeInHierarchy()) return;
    // Handlers run inside this loop and may change the component list, so the count and the
    // component are read afresh on each pass.
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
        Component* c = go.componentAt(i);
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<CanvasGroupChangedHandler*>(c)) h->OnCanvasGroupChanged();
    }
    // Children come after the object's own components. Nested groups that ignore their parents
    // don't stop the walk; the call carries no state, so handlers have to query it themselves.
    for (std::size_t i = 0; i < go.transform().childCount(); ++i) NotifyTree(go.transform().GetChild(i)->gameObject());
}
}  // namespace

void CanvasGroup::NotifyChanged() {
    if (alive()) NotifyTree(gameObject());
}

bool CanvasGroup::AllowsInteraction(const GameObject& go) {
    // Starts at the object itself and climbs to the root. One enabled group that isn't
    // interactable is enough to refuse; with no group at all the answer is true.
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        const GameObject& o = t->gameObject();
        bool stop = false;
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            const auto* g = ComponentAs<const CanvasGroup>(o.componentAt(i));
            if (!g || !g->alive() || !g->enabled()) continue;
            if (!g->interactable()) return false;
            // Only noted here, not acted on at once: an object may carry several groups, and the
            // rest of them must still be checked before the climb ends.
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

Color Graphic::tintColor() const {
    // Covers both no fade and an instant one, and keeps the division below from meeting a zero
    // duration.
    if (fadeDuration_ <= 0) return fadeTo_;
    const double elapsed = Now(world(), fadeUnscaled_) - fadeStart_;
    // The tint is worked out from the clock on demand, so nothing has to update it each frame. 0.1
    // s into a 0.5 s fade gives t = 0.2; past the end, t stays at 1 and the target colour holds.
    const float t = static_cast<float>(std::clamp(elapsed / fadeDuration_, 0.0, 1.0));
    return Color::Lerp(fadeFrom_, fadeTo_, t);
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // Must be read before the fade fields are overwritten: it still depends on the old fade and
    // its clock. A fade started halfway through another thus continues from the colour on screen
    // without a jump.
    const Color now = tintColor();
    // Without useAlpha the alpha is held at its present value, which also freezes an alpha fade
    // that was still running.
    if (!useAlpha) target.a = now.a;
    fadeFrom_ = now;
    fadeTo_ = target;
    fadeUnscaled_ = ignoreTimeScale;
    fadeStart_ = Now(world(), ignoreTimeScale);
    fadeDuration_ = duration > 0 ? duration : 0;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // Starts from the present tint so that only alpha changes; a colour fade in progress stops at
    // the colour it has reached.
    Color target = tintColor();
    target.a = alpha;
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

void Graphic::AddQuad(std::vector<UiVertex>& out, UiRect r, UiRect uv, Color c) {
    // Corners: lower left, upper left, upper right, lower right (local y up; uv v down).
    const UiVertex ll{{r.x, r.y}, {uv.x, uv.y + uv.height}, c};
    const UiVertex ul{{r.x, r.yMax()}, {uv.x, uv.y}, c};
    const UiVertex ur{{r.xMax(), r.yMax()}, {uv.x + uv.width, uv.y}, c};
    const UiVertex lr{{r.xMax(), r.y}, {uv.x + uv.width, uv.y + uv.height}, c};
    // Two triangles, ll-ul-ur and ur-lr-ll. The draw list reads the first three vertices of a
    // text's quad as lower left, upper left and upper right, so this order must not change.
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

bool Graphic::HitTest(Vector2 screen) const {
    UiNode n;
    Affine2 inv;
    if (!ui::Resolve(gameObject(), n) || !n.toScreen.Invert(inv)) return false;
    // The test is made in local space, so a rotated graphic is hit within its true outline and not
    // its screen bounds.
    return n.rect.Contains(inv.Apply(screen));
}

void Image::FilledRects(const UiRect& local, UiRect& rect, UiRect& uv) const {
    const Sprite* s = overrideSprite();
    rect = local;
    uv = s ? s->uvRect : UiRect{0, 0, 1, 1};
    // A radial fill isn't a rectangle, so it gets the full rectangles back; PopulateMesh builds
    // its shape.
    if (type_ != Type::Filled || fillMethod_ == FillMethod::Radial360) return;
    const float f = fillAmount_;
    if (fillMethod_ == FillMethod::Horizontal) {
        if (fillOrigin_ == 1) {
            // The shift has to use the full width, before it is scaled below. At width 100, fill
            // 0.25 and origin 1, x moves by 75 and the width becomes 25, leaving the right
            // quarter.
            rect.x += rect.width * (1 - f);
            uv.x += uv.width * (1 - f);
        }
        rect.width *= f;
        uv.width *= f;
    } else {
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

Vector2 UvAt(const UiRect& local, const UiRect& uv, Vector2 p) {
    // A flat rectangle maps to the uv edge instead of dividing by zero.
    const float fx = local.width != 0 ? (p.x - local.x) / local.width : 0;
    const float fy = local.height != 0 ? (local.yMax() - p.y) / local.height : 0;
    return {uv.x + fx * uv.width, uv.y + fy * uv.height};
}

// The point where a ray from the rectangle's centre at `angle` (radians, 0 = up, clockwise)
// leaves the rectangle.
Vector2 RimPoint(const UiRect& r, float angle) {
    const Vector2 c = r.center();
    const float dx = sb::Sin(angle), dy = sb::Cos(angle);
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The nearer of the vertical and horizontal sides wins. Directions almost parallel to a side
    // skip it; sine and cosine can't both be near zero, so the start value never survives. In a
    // 200 by 100 rectangle at 45 degrees, the top side wins and the point lies 50 right and 50 up
    // from the centre.
    float t = 1e30f;
    if (std::fabs(dx) > 1e-6f) t = std::min(t, hw / std::fabs(dx));
    if (std::fabs(dy) > 1e-6f) t = std::min(t, hh / std::fabs(dy));
    return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

void Image::PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const {
    const Color c = color();
    const Sprite* s = overrideSprite();
    const UiRect suv = s ? s->uvRect : UiRect{0, 0, 1, 1};
    if (type_ == Type::Filled && fillMethod_ == FillMethod::Radial360) {
        if (fillAmount_ <= 0 || local.width <= 0 || local.height <= 0) return;
        constexpr float kTwoPi = 6.28318530718f;
        const float sweep = kTwoPi * fillAmount_ * (fillClockwise_ ? 1.0f : -1.0f);
        // Samples every few degrees plus the corners, so the rim follows the rectangle exactly.
        const float corner = sb::Atan2(local.width * 0.5f, local.height * 0.5f);
        // Upper right, lower right, lower left, upper left, clockwise from up; a square gives 45,
        // 135, 225 and 315 degrees.
        const float corners[4] = {corner, kTwoPi * 0.5f - corner, kTwoPi * 0.5f + corner, kTwoPi - corner};
        // A full circle takes 48 steps of 7.5 degrees, a quarter takes 12.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(fillAmount_) * 48)));
        const Vector2 centre = local.center();
        const UiVertex cv{centre, UvAt(local, suv, centre), c};
        float prevA = 0;
        Vector2 prev = RimPoint(local, 0);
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
            if (sweep >= 0) {
                // Corners strictly between the last angle and the next get their own triangle,
                // otherwise the fan would cut them off. emit moves prevA forward as it goes.
                for (int i = 0; i < 4; ++i)
                    if (corners[i] > prevA && corners[i] < a) emit(corners[i]);
            } else {
                // Counterclockwise angles are negative, so the corners are shifted by a full turn
                // and taken in reverse to come in sweep order.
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
    // Limited to half the shorter side so the arcs can't overlap: a 40 by 20 box with radius 15
    // gets 10.
    const float radius = std::min(cornerRadius_, std::min(rect.width, rect.height) * 0.5f);
    if (s || radius <= 0) {
        AddQuad(out, rect, uv, c);
        return;
    }
    // Rounded rectangle: a fan from the centre around the four arcs.
    constexpr int kArc = 6;
    const Vector2 centre = rect.center();
    const Vector2 arcs[4] = {{rect.xMax() - radius, rect.yMax() - radius},
                             {rect.xMax() - radius, rect.y + radius},
                             {rect.x + radius, rect.y + radius},
                             {rect.x + radius, rect.yMax() - radius}};
    Vector2 first{}, prev{};
    bool have = false;
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k <= kArc; ++k) {
            // Each arc ends at the angle where the next begins, but around another centre, so the
            // triangle joining them covers the straight side.
            const float a = (static_cast<float>(q) + static_cast<float>(k) / kArc) * 1.5707963f;  // clockwise from up
            const Vector2 p{arcs[q].x + sb::Sin(a) * radius, arcs[q].y + sb::Cos(a) * radius};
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
    // Closes the fan from the last point of the upper left arc to the first of the upper right
    // one; without it the top side would have a notch.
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
    // Asking for a callback creates its entry, and from then on HasEntry is true and the trigger
    // takes part in that event. Entries are held by pointer, so the returned reference survives
    // growth of the list.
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
    // Indexing, unlike an iterator, stays valid when a listener adds an entry and the vector
    // reallocates.
    for (std::size_t i = 0; i < n; ++i)
        if (triggers_[i]->eventID == type) triggers_[i]->callback.Raise(e);
}

}  // namespace sb
