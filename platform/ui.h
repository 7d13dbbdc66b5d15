// The retained user interface: canvases, canvas groups, rectangle layout, graphics (images, raw
// images, texts), drop shadows and mesh effects, and the event system that raycasts the graphics
// and sends pointer, drag and selection events to their handlers.
//
// Coordinates. Screens are in pixels, origin top left, y down (like PointerEvent). Inside a canvas
// everything is in canvas units, y up: a root canvas spans the screen divided by its scale factor,
// and each object's local space has its origin at its pivot. `RectTransform::rect()` is in that
// local space, and so are the vertices that mesh effects receive.
//
// Layout. `RectTransform` is a component that holds an object's layout data (anchors, pivot, size,
// anchored position) and places the object inside its parent's rectangle. The object's Transform
// still supplies the local scale (x, y) and the rotation about z, applied around the pivot to the
// object and its children, and its local position (x, y), added to the laid-out place as an offset
// in canvas units (y up). So the tweens and animation clips that move, scale or turn a UI object's
// transform work as they do in the world, while the layout itself stays in the RectTransform.
// An object under a canvas without a RectTransform fills its parent's rectangle.
//
// Frames. Pointer events are dispatched in the input phase (step 1 of the frame); every active and
// enabled canvas is drawn after the late hooks, in sort order, into the world's UI draw list. The
// meshes are built anew every frame, so any change shows at the next frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/format.h"
#include "platform/function.h"
#include "platform/math.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// Shared types (the draw list that backends read uses them too)

enum class UiFont : uint8_t { Body, Display, Icon };  // regular text, bold numbers, the icon font

// Text alignment is TextAnchor (platform/engine/gui.h), shared with the label pass and world text.

struct UiVertex {
    Vector2 position;  // local canvas units for mesh effects; screen pixels in the draw list
    Vector2 uv;        // into the texture (0..1); ignored without one
    Color color;
};

// A rectangle: (x, y) is its minimum corner.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A region of a texture, shared by the images that show it. Owned by content.
struct Sprite {
    std::string name;
    const Texture2D* texture = nullptr;  // none: plain white
    UiRect uvRect{0, 0, 1, 1};           // uv 0,0 is the texture's top-left corner
};

class Canvas;
class Graphic;
class UiSystem;

// Base of the UI system's own components: the kind lets the system sort an object's components
// in one pass while it lays out and draws every frame.
class UiComponent : public Component {
public:
    enum class Kind : uint8_t { Layout, Canvas, Group, Graphic, Shadow, MeshEffect };
    Kind uiKind() const { return kind_; }
    static constexpr Family kFamily = Family::Ui;
    using FamilyBase = UiComponent;

protected:
    explicit UiComponent(Kind kind) : Component(Family::Ui), kind_(kind) {}

private:
    Kind kind_;
};

// ---------------------------------------------------------------------------------------------
// Layout

class RectTransform final : public UiComponent {
public:
    RectTransform() : UiComponent(Kind::Layout) {}
    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin_ = min;
        anchorMax_ = max;
    }
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }
    // The size beyond the distance between the anchors (the whole size when the anchors meet).
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
    // The pivot's offset from the anchor point (the anchors' rectangle at the pivot's fraction).
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    // The lower-left and upper-right corners relative to their anchors; setting one keeps the other.
    Vector2 offsetMin() const { return anchoredPosition_ - Vector2{sizeDelta_.x * pivot_.x, sizeDelta_.y * pivot_.y}; }
    Vector2 offsetMax() const {
        return anchoredPosition_ + Vector2{sizeDelta_.x * (1 - pivot_.x), sizeDelta_.y * (1 - pivot_.y)};
    }
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Anchors at the parent's corners with these insets (left, bottom, right, top) in canvas units.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // The anchors measure the part of the parent's rectangle inside the screen's safe area
    // (`Screen::safeArea`) instead of the whole of it: a screen's content stretched this way
    // keeps out of a notch and a home indicator while its background still fills the screen.
    bool fitsSafeArea() const { return fitsSafeArea_; }
    void SetFitsSafeArea(bool on) { fitsSafeArea_ = on; }

    // The rectangle in local space (canvas units, y up, origin at the pivot), laid out now.
    UiRect rect() const;
    // The bounding box on screen in pixels (origin top left), laid out now.
    UiRect screenRect() const;
    // The screen point of a local point, and back; false when the object is not under a canvas or
    // its transform is degenerate (scale 0).
    bool LocalToScreen(Vector2 local, Vector2& screen) const;
    bool ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const;

private:
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Vector2 anchoredPosition_{0, 0};
    bool fitsSafeArea_ = false;
};

// ---------------------------------------------------------------------------------------------
// Canvases and groups

// The root of a drawn UI tree. Root canvases cover the screen; a canvas below another canvas is
// laid out like any UI object and is drawn with its ancestor unless it overrides the sorting.
// A disabled canvas hides its whole tree (no drawing, no raycasts).
class Canvas final : public UiComponent {
public:
    Canvas() : UiComponent(Kind::Canvas) {}
    enum class RenderMode : uint8_t { ScreenSpaceOverlay };
    enum class ScaleMode : uint8_t { ConstantPixelSize, ScaleWithScreenSize };

    RenderMode renderMode() const { return RenderMode::ScreenSpaceOverlay; }
    // Canvases draw from the lowest sort order to the highest; equal orders draw in the order in
    // which the canvases were first enabled. The highest is on top and raycast first.
    int sortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }
    // A canvas below another canvas draws at its own sort order only when it overrides sorting.
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool on) { overrideSorting_ = on; }

    // Scaling of a root canvas: constant (scaleFactor) or with the screen against a reference
    // resolution. MatchWidthOrHeight blends the width and height ratios logarithmically by
    // `matchWidthOrHeight` (0 follows the width, 1 the height); Expand takes the smaller ratio, so
    // the whole reference area stays visible at any aspect (the canvas grows the other way);
    // Shrink takes the larger, so the canvas never exceeds the reference area.
    enum class ScreenMatchMode : uint8_t { MatchWidthOrHeight, Expand, Shrink };
    ScaleMode scaleMode() const { return scaleMode_; }
    void SetScaleMode(ScaleMode m) { scaleMode_ = m; }
    ScreenMatchMode screenMatchMode() const { return matchMode_; }
    void SetScreenMatchMode(ScreenMatchMode m) { matchMode_ = m; }
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 r) { referenceResolution_ = r; }
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = m; }
    // Pixels per canvas unit in the constant mode.
    float constantScaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float f) { scaleFactor_ = f; }
    // Screen pixels per canvas unit of the root canvas above (or of this one), for the present screen.
    float scaleFactor() const;

    bool isRootCanvas() const;
    Canvas* rootCanvas();

    uint32_t firstEnabledSequence() const { return sequence_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    int sortOrder_ = 0;
    bool overrideSorting_ = false;
    ScaleMode scaleMode_ = ScaleMode::ScaleWithScreenSize;
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    Vector2 referenceResolution_{1080, 1920};
    float match_ = 0.5f;
    float scaleFactor_ = 1;
    uint32_t sequence_ = 0;
};

// Fades and gates a UI subtree: alpha multiplies down the tree, `interactable` tells the widgets
// below whether they may react (events still reach them), `blocksRaycasts` false lets pointers
// pass through every graphic below. A group that ignores parent groups starts afresh.
class CanvasGroup final : public UiComponent {
public:
    CanvasGroup() : UiComponent(Kind::Group) {}
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool on);
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool on);

    // True when no enabled group from `go` up (to a group that ignores its parents) forbids it.
    static bool AllowsInteraction(const GameObject& go);

protected:
    void OnEnabled() override { NotifyChanged(); }
    void OnDisabled() override { NotifyChanged(); }

private:
    void NotifyChanged();
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Components that follow the canvas groups above them implement this; it is called on every
// active component of a group's subtree when its interactable, blocksRaycasts or
// ignoreParentGroups flag changes, or the group is enabled or disabled.
class CanvasGroupChangedHandler {
public:
    virtual ~CanvasGroupChangedHandler() = default;
    virtual void OnCanvasGroupChanged() = 0;
};

// ---------------------------------------------------------------------------------------------
// Graphics

// Something drawn under a canvas: a colour, whether pointers hit it, and a colour fade (the
// cross-fade tint multiplies the colour and runs on its own clock, apart from `color`).
class Graphic : public UiComponent {
public:
    // What the draw list can show without going through vertices.
    enum class Shape : uint8_t { Custom, Image, RawImage, Text };
    Graphic() : UiComponent(Kind::Graphic) {}
    Shape shape() const { return shape_; }

    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // The nearest canvas above (or on) this object; none outside a canvas.
    Canvas* canvas() const;

    // Fades the tint towards `target` (rgb only unless `useAlpha`) over `duration` seconds of
    // real time (ignoreTimeScale) or scaled time; 0 sets it at once.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // The tint at this moment, (1, 1, 1, 1) until a fade is asked for.
    Color tintColor() const;

    // The shape in local space as a triangle list, colours from `color` (effects then modify it).
    // The base fills the rectangle; images, raw images and texts have their own.
    virtual void PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const;
    virtual const Texture2D* mainTexture() const { return nullptr; }

    // True when the screen point falls in this graphic's rectangle (raycasts test this).
    bool HitTest(Vector2 screen) const;

protected:
    explicit Graphic(Shape shape) : UiComponent(Kind::Graphic), shape_(shape) {}
    static void AddQuad(std::vector<UiVertex>& out, UiRect r, UiRect uv, Color c);

private:
    Shape shape_ = Shape::Custom;
    Color color_ = Color::White();
    bool raycastTarget_ = true;
    // Tint fade: from `fadeFrom_` to `fadeTo_` over [fadeStart_, fadeStart_ + fadeDuration_].
    Color fadeFrom_ = Color::White();
    Color fadeTo_ = Color::White();
    double fadeStart_ = 0;
    float fadeDuration_ = 0;
    bool fadeUnscaled_ = true;
};

class Image : public Graphic {
public:
    Image() : Graphic(Shape::Image) {}
    enum class Type : uint8_t { Simple, Filled };
    enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

    const Sprite* sprite() const { return sprite_; }
    void SetSprite(const Sprite* s) { sprite_ = s; }
    // Shown instead of `sprite` while set (the button's sprite swap); none restores the sprite.
    const Sprite* overrideSprite() const { return override_ ? override_ : sprite_; }
    void SetOverrideSprite(const Sprite* s) { override_ = s; }
    // Corner radius in canvas units; drawn only without a sprite.
    float cornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float r) { cornerRadius_ = r; }

    Type type() const { return type_; }
    void SetType(Type t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    // Fraction shown, 0..1. Horizontal fills from the left (origin 0) or right (1); vertical from
    // the bottom (0) or top (1); radial from the top, clockwise unless told otherwise.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool on) { fillClockwise_ = on; }

    void PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const override;
    const Texture2D* mainTexture() const override {
        const Sprite* s = overrideSprite();
        return s ? s->texture : nullptr;
    }
    // The part of the rectangle and of the sprite's uv that a linear fill shows.
    void FilledRects(const UiRect& local, UiRect& rect, UiRect& uv) const;

private:
    const Sprite* sprite_ = nullptr;
    const Sprite* override_ = nullptr;
    float cornerRadius_ = 0;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
};

// A texture shown as it is (the screenshot preview); the uv rectangle picks the part shown.
class RawImage : public Graphic {
public:
    RawImage() : Graphic(Shape::RawImage) {}
    const Texture2D* texture() const { return texture_; }
    void SetTexture(const Texture2D* t) { texture_ = t; }
    UiRect uvRect() const { return uvRect_; }
    void SetUvRect(UiRect r) { uvRect_ = r; }
    void PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const override;
    const Texture2D* mainTexture() const override { return texture_; }

private:
    const Texture2D* texture_ = nullptr;
    UiRect uvRect_{0, 0, 1, 1};
};

class Text : public Graphic {
public:
    Text() : Graphic(Shape::Text) {}
    const std::string& text() const { return text_; }
    void SetText(std::string_view s) { text_.assign(s); }
    // Writes a composite format into the text, reusing its storage.
    template <class... A>
    bool SetFormat(std::string_view format, const A&... args) {
        return FormatTo(text_, format, args...);
    }
    UiFont font() const { return font_; }
    void SetFont(UiFont f) { font_ = f; }
    float fontSize() const { return fontSize_; }  // canvas units
    void SetFontSize(float s) { fontSize_ = s; }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    // Raycasts hit a text's rectangle; most labels turn this off so that clicks reach the button.
    void PopulateMesh(const UiRect& local, std::vector<UiVertex>& out) const override;

private:
    std::string text_;
    UiFont font_ = UiFont::Body;
    float fontSize_ = 40;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
};

// A hook on a graphic's vertices: every mesh effect on the graphic's object gets the graphic's
// triangle list (local space) after the graphic has filled it, in component order, each frame.
// The hook is called whether or not the effect component is enabled; effects that care test it.
class MeshEffect : public UiComponent {
public:
    MeshEffect() : UiComponent(Kind::MeshEffect) {}
    virtual void ModifyMesh(std::vector<UiVertex>& vertices) = 0;
};

// A drop shadow: the graphic drawn once more behind itself, moved by `effectDistance` (canvas
// units, y up: (1, -1) is right and down) in `effectColor`. With `useGraphicAlpha` the shadow's
// alpha is multiplied by the graphic's. Drawn only while enabled.
class Shadow final : public UiComponent {
public:
    Shadow() : UiComponent(Kind::Shadow) {}
    Color effectColor() const { return color_; }
    void SetEffectColor(Color c) { color_ = c; }
    Vector2 effectDistance() const { return distance_; }
    void SetEffectDistance(Vector2 d) { distance_ = d; }
    bool useGraphicAlpha() const { return useGraphicAlpha_; }
    void SetUseGraphicAlpha(bool on) { useGraphicAlpha_ = on; }

private:
    Color color_{0, 0, 0, 0.5f};
    Vector2 distance_{1, -1};
    bool useGraphicAlpha_ = true;
};

// ---------------------------------------------------------------------------------------------
// Events

enum class PointerButton : uint8_t { Left, Right, Middle };

enum class UiEventType : uint8_t {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    BeginDrag,
    Drag,
    EndDrag,
    Select,
    Deselect,
    Submit
};

// What every event hands its handlers.
struct UiEventData {
    virtual ~UiEventData() = default;
    bool used = false;
    void Use() { used = true; }
};

struct PointerEventData : UiEventData {
    Vector2 position;       // screen pixels, origin top left
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where the button went down
    PointerButton button = PointerButton::Left;
    int pointerId = 0;                // the mouse is 0; each finger has its own id
    Ref<GameObject> pointerEnter;     // the object under the pointer (the raycast hit)
    Ref<GameObject> pointerPress;     // the object that took the press (pointer up goes there)
    Ref<GameObject> rawPointerPress;  // the object hit by the press
    Ref<GameObject> pointerDrag;      // the object that takes the drag
    bool eligibleForClick = false;
    bool dragging = false;
    int clickCount = 0;
    double clickTime = 0;  // real time of the last click
};

// Handler interfaces. A component implements the ones it wants; the event goes to the first
// object, from the hit upwards through its parents, that has an active and enabled component
// implementing it, and to every such component on that object. Enter and exit go to each object
// of the hierarchy that the pointer entered or left.
class PointerEnterHandler {
public:
    static constexpr UiEventType kType = UiEventType::PointerEnter;
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class PointerExitHandler {
public:
    static constexpr UiEventType kType = UiEventType::PointerExit;
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class PointerDownHandler {
public:
    static constexpr UiEventType kType = UiEventType::PointerDown;
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class PointerUpHandler {
public:
    static constexpr UiEventType kType = UiEventType::PointerUp;
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
// Down and up on the same object (the object that took the press), without a drag stealing it.
class PointerClickHandler {
public:
    static constexpr UiEventType kType = UiEventType::PointerClick;
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
// A drag begins once a pressed pointer has moved `dragThreshold` pixels from its press.
class BeginDragHandler {
public:
    static constexpr UiEventType kType = UiEventType::BeginDrag;
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class DragHandler {
public:
    static constexpr UiEventType kType = UiEventType::Drag;
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class EndDragHandler {
public:
    static constexpr UiEventType kType = UiEventType::EndDrag;
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class SelectHandler {
public:
    static constexpr UiEventType kType = UiEventType::Select;
    virtual ~SelectHandler() = default;
    virtual void OnSelect(UiEventData& e) = 0;
};
class DeselectHandler {
public:
    static constexpr UiEventType kType = UiEventType::Deselect;
    virtual ~DeselectHandler() = default;
    virtual void OnDeselect(UiEventData& e) = 0;
};

// A tap made with a key (Space, Enter, gamepad A): it goes to the selected object when that handles
// it, else to the event system's default submit target.
class SubmitHandler {
public:
    static constexpr UiEventType kType = UiEventType::Submit;
    virtual ~SubmitHandler() = default;
    virtual void OnSubmit(UiEventData& e) = 0;
};

// Pointer and selection events forwarded to callbacks listed per event type (touch areas, click
// sounds). It takes part in an event only when it has an entry for that type, so a trigger for
// pointer down does not take drags away from a scroll view above it.
class EventTrigger final : public Component,
                           public PointerEnterHandler,
                           public PointerExitHandler,
                           public PointerDownHandler,
                           public PointerUpHandler,
                           public PointerClickHandler,
                           public BeginDragHandler,
                           public DragHandler,
                           public EndDragHandler,
                           public SelectHandler,
                           public DeselectHandler,
                           public SubmitHandler {
public:
    using Callback = Event<UiEventData&>;
    struct Entry {
        UiEventType eventID;
        Callback callback;
    };
    // The entry for that type, added when there is none; existing entries stay.
    Callback& Get(UiEventType type);
    // Adds a listener to the entry of that type.
    Callback::Token AddListener(UiEventType type, Callback::Handler h) { return Get(type).Add(std::move(h)); }
    bool HasEntry(UiEventType type) const;
    const std::vector<std::unique_ptr<Entry>>& triggers() const { return triggers_; }

    void OnPointerEnter(PointerEventData& e) override { Raise(UiEventType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Raise(UiEventType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Raise(UiEventType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Raise(UiEventType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Raise(UiEventType::PointerClick, e); }
    void OnBeginDrag(PointerEventData& e) override { Raise(UiEventType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Raise(UiEventType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Raise(UiEventType::EndDrag, e); }
    void OnSelect(UiEventData& e) override { Raise(UiEventType::Select, e); }
    void OnDeselect(UiEventData& e) override { Raise(UiEventType::Deselect, e); }
    void OnSubmit(UiEventData& e) override { Raise(UiEventType::Submit, e); }

private:
    void Raise(UiEventType type, UiEventData& e);
    std::vector<std::unique_ptr<Entry>> triggers_;  // entries keep their address while raised
};

// ---------------------------------------------------------------------------------------------
// The UI system of a world: event dispatch, selection, raycasts and the draw list.

class UiSystem {
public:
    // The world's UI system, made on first use.
    static UiSystem& Of(World& world);
    explicit UiSystem(World& world);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // ---- selection
    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    // Deselects the old object (its deselect handlers), then selects the new one (its select
    // handlers). Ignored while a change of selection is running (from inside a handler).
    void SetSelectedGameObject(GameObject* go);
    bool alreadySelecting() const { return selecting_; }
    // Where key taps go while the selected object does not handle them (none: nowhere).
    GameObject* defaultSubmitTarget() const { return submitTarget_.get(); }
    void SetDefaultSubmitTarget(GameObject* go) { submitTarget_ = go; }

    // ---- pointers
    // Pixels a pressed pointer moves before a drag begins.
    float dragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float px) { dragThreshold_ = px; }
    // The topmost graphic that pointers hit at this screen point, or none.
    Graphic* Raycast(Vector2 screen) const;
    // Every graphic hit there, topmost first.
    void RaycastAll(Vector2 screen, std::vector<Graphic*>& out) const;
    // True while the pointer (any pointer for -1) is over a UI graphic. Hover follows pointer
    // events: nothing is tested again while a pointer stands still.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // The screen rectangle (pixels, top-left origin) of any object under a canvas, with or without
    // a RectTransform: where a scripted click on that object lands. False outside a canvas.
    static bool ScreenRectOf(const GameObject& go, UiRect& out);
    // Dispatches one pointer event now (the input phase does this for the frame's events).
    void ProcessPointer(const PointerEvent& e);
    // Sends one key tap as a submit now (the input phase does this for the frame's key taps).
    void ProcessSubmit();
    World& world() const { return world_; }

private:
    friend struct UiInternals;  // the engine side: engine/ui_internal.h
    struct DrawState;
    void ProcessInput();   // the frame's pointer events, then its key taps (input phase)
    void BuildDrawList();  // every enabled canvas into the draw list (after the late hooks)
    struct PointerState;
    PointerState* FindPointer(int pointerId, PointerButton button, bool create);
    void SortCanvases() const;
    void HandleEnterExit(PointerEventData& e, GameObject* newEnter);

    World& world_;
    Ref<GameObject> selected_;
    Ref<GameObject> submitTarget_;
    bool selecting_ = false;
    float dragThreshold_ = 10;
    mutable std::vector<Canvas*> canvases_;  // enabled now, for drawing and raycasts; kept sorted
    uint32_t canvasSequence_ = 0;
    std::vector<std::unique_ptr<PointerState>> pointers_;
    std::unique_ptr<DrawState> draw_;
};

}  // namespace sb
