// Layout arithmetic of the UI system: 2D affine maps from canvas space to screen pixels, the
// rectangle of each object, the canvas-group state inherited down the tree. Engine code only.
#pragma once

#include "platform/ui.h"

namespace sb {

// screen = (a x + c y + tx, b x + d y + ty)
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyDir(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    bool axisAligned() const { return b == 0 && c == 0; }
    bool Invert(Affine2& out) const;
    float xScale() const;  // length of the mapped x axis
    float yScale() const;
};

// An object's place: its rectangle in local space and the map from local space to the screen.
struct UiNode {
    Affine2 toScreen;
    UiRect rect;
};

// What the canvas groups above an object (and on it) say.
struct UiGroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// What the event system keeps per pointer and mouse button.
struct UiSystem::PointerState {
    PointerEventData data;
    Ref<GameObject> lastPress;  // for counting repeated clicks
    bool inUse = false;
    bool pressed = false;
};

namespace ui {

// The UI components of one object, sorted out in one pass.
struct ObjectParts {
    const RectTransform* rect = nullptr;
    const Canvas* canvas = nullptr;
    const Shadow* shadow = nullptr;  // the first enabled one
    Graphic* graphic = nullptr;      // the first one
    int graphics = 0;
    bool groups = false;
    bool effects = false;
};
void Scan(const GameObject& go, ObjectParts& parts);

// Screen size in pixels of the world the component lives in.
Vector2 ScreenSize(const World& world);
// The node of a root canvas: the whole screen.
UiNode RootNode(const Canvas& canvas, Vector2 screen);
// A child's node inside its parent's node, from its RectTransform (or filling the parent).
UiNode ChildNode(const UiNode& parent, const GameObject& child);
UiNode ChildNode(const UiNode& parent, const Transform& child, const RectTransform* rect);
// The part of the parent's rectangle (its local space) inside the screen's safe area.
UiRect InsideSafeArea(const UiNode& parent, World& world);
// The enabled canvas groups on `go` applied to the state inherited from above.
UiGroupState ApplyGroups(UiGroupState inherited, const GameObject& go);
// The node (and, when asked, the group state) of any object below a canvas, laid out now. False
// when there is no canvas on the object or above it, or the tree is too deep.
bool Resolve(const GameObject& go, UiNode& node, UiGroupState* groups = nullptr, bool* canvasesEnabled = nullptr);
// Bounding box on screen of a local rectangle.
UiRect ScreenBounds(const Affine2& m, const UiRect& local);

// Visits every graphic that is drawn, in drawing order (back to front), with the parts of its
// object, its node and the canvas-group state that applies to it.
template <class Visit>
void VisitTree(GameObject& go, const ObjectParts& parts, const UiNode& node, const UiGroupState& groups, Visit& visit) {
    if (parts.graphics == 1) {
        if (parts.graphic->enabled()) visit(*parts.graphic, parts, node, groups);
    } else if (parts.graphics > 1) {
        for (std::size_t i = 0; i < go.componentCount(); ++i) {
            Component* c = go.componentAt(i);
            if (!c->alive() || !c->enabled()) continue;
            if (auto* u = ComponentAs<UiComponent>(c); u && u->uiKind() == UiComponent::Kind::Graphic)
                visit(*static_cast<Graphic*>(u), parts, node, groups);
        }
    }
    Transform& t = go.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) {
        GameObject& child = t.GetChild(i)->gameObject();
        if (!child.alive() || !child.activeSelf()) continue;
        ObjectParts cp;
        Scan(child, cp);
        if (cp.canvas && (!cp.canvas->enabled() || cp.canvas->overrideSorting()))
            continue;  // hidden, or drawn at its own sort order
        const UiNode childNode = ChildNode(node, child.transform(), cp.rect);
        VisitTree(child, cp, childNode, cp.groups ? ApplyGroups(groups, child) : groups, visit);
    }
}

// Runs `visit` over the graphics of every drawn canvas, back to front.
template <class Visit>
void VisitAll(const std::vector<Canvas*>& canvases, Visit& visit) {
    for (Canvas* c : canvases) {
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (!c->isRootCanvas() && !c->overrideSorting()) continue;  // drawn inside its ancestor
        UiNode node;
        UiGroupState groups;
        bool enabled = true;
        if (!Resolve(c->gameObject(), node, &groups, &enabled) || !enabled) continue;
        ObjectParts parts;
        Scan(c->gameObject(), parts);
        VisitTree(c->gameObject(), parts, node, groups, visit);
    }
}

}  // namespace ui
}  // namespace sb
