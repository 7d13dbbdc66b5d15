/*
 * Supplies the shared parts from which screens are built: animator controllers, canvases, placed
 * or stretched UI objects, buttons and the state manager with its full-screen layers. The
 * controllers animate by path, fading the object they run on and moving or scaling its child
 * "Content", so a screen's hierarchy must use that name. Larger builders rest on smaller ones: Box
 * goes through Place, Words and the buttons through Box, and Panel and Label through Stretched.
 * Builders return references to objects or components that live in the World.
 */
#include "content/screens_ui.h"

#include <algorithm>
#include <memory>

#include "content/settings_ui.h"
#include "screens/GFadeEffect.h"

namespace sb::content::screens {

namespace {

// Does nothing on an object without a CanvasGroup, so such a screen still moves or scales but
// doesn't fade.
void SetGroupAlpha(GameObject& g, float a) {
    if (auto* cg = g.GetComponent<CanvasGroup>()) cg->SetAlpha(a);
}

constexpr float kScreenTime = 0.3f;
constexpr float kPopupTime = 0.25f;

// A zero-length clip with one key per track: it sets full alpha, unit scale and zero offset, which
// undoes whatever pose Show or Hide left behind.
AnimationClipPtr Idle() {
    auto c = std::make_shared<AnimationClip>("Idle", 0.0f);
    c->Float("", SetGroupAlpha, {{0, 1}});
    c->LocalScale("Content", {{0, Vector3::One()}});
    c->LocalPosition("Content", {{0, Vector3::Zero()}});
    return c;
}

// A clip that fades the whole object and moves or scales its content from one pose to another,
// then sends `endEvent`.
struct ClipSpec {
    const char* name = "";
    float length = 0;
    // The defaults are the resting pose, so a clip names just the ends that differ. The screen's
    // Show gives alphaFrom 0 and posFrom y -120, and therefore ends opaque and centred.
    float alphaFrom = 1, alphaTo = 1;
    Vector3 scaleFrom = Vector3::One(), scaleTo = Vector3::One();
    Vector3 posFrom{}, posTo{};
    // Null sends no event; a listener waiting for the end of the clip would then hear nothing.
    const char* endEvent = "OnAnimationFinish";
};

AnimationClipPtr Clip(const ClipSpec& s) {
    auto c = std::make_shared<AnimationClip>(s.name, s.length);
    c->Float("", SetGroupAlpha, {{0, s.alphaFrom}, {s.length, s.alphaTo}});
    c->LocalScale("Content", {{0, s.scaleFrom}, {s.length, s.scaleTo}}, KeyInterpolation::Smooth);
    c->LocalPosition("Content", {{0, s.posFrom}, {s.length, s.posTo}}, KeyInterpolation::Smooth);
    if (s.endEvent) c->Event(s.length, s.endEvent);
    return c;
}

AnimatorControllerPtr Controller(const char* name, AnimationClipPtr show, AnimationClipPtr hide) {
    auto ctl = std::make_shared<AnimatorController>(name);
    ctl->AddState("Idle", Idle());
    ctl->AddState("Show", std::move(show));
    ctl->AddState("Hide", std::move(hide));
    return ctl;
}

}  // namespace

// Built on the first call and shared by later callers, so a change to it would affect all screens
// using it. Content rises into place from 120 units below and leaves 120 units upwards.
AnimatorControllerPtr ScreenController() {
    static const AnimatorControllerPtr ctl =
        Controller("Screen", Clip({.name = "Show", .length = kScreenTime, .alphaFrom = 0, .posFrom = {0, -120, 0}}),
                   Clip({.name = "Hide", .length = kScreenTime, .alphaTo = 0, .posTo = {0, 120, 0}}));
    return ctl;
}

AnimatorControllerPtr PopupController() {
    static const AnimatorControllerPtr ctl =
        Controller("Popup", Clip({.name = "Show", .length = kPopupTime, .alphaFrom = 0, .scaleFrom = {0.7f, 0.7f, 1}}),
                   Clip({.name = "Hide", .length = kPopupTime, .alphaTo = 0, .scaleTo = {0.8f, 0.8f, 1}}));
    return ctl;
}

// Show is opaque by 0.2 s, overshoots to 1.1 at 0.25 s and settles at 1 by 0.35 s, without an end
// event. Hide reports "OnHideComplete" rather than the "OnAnimationFinish" of screens and popups,
// so the receiver must handle that name.
AnimatorControllerPtr OverlayController() {
    static const AnimatorControllerPtr ctl = [] {
        auto show = std::make_shared<AnimationClip>("Show", 0.35f);
        show->Float("", SetGroupAlpha, {{0, 0}, {0.2f, 1}});
        show->LocalScale("Content", {{0, {0.4f, 0.4f, 1}}, {0.25f, {1.1f, 1.1f, 1}}, {0.35f, {1, 1, 1}}});
        show->LocalPosition("Content", {{0, Vector3::Zero()}});
        auto hide = std::make_shared<AnimationClip>("Hide", 0.25f);
        hide->Float("", SetGroupAlpha, {{0, 1}, {0.25f, 0}});
        hide->LocalScale("Content", {{0, {1, 1, 1}}, {0.25f, {0.6f, 0.6f, 1}}});
        hide->LocalPosition("Content", {{0, Vector3::Zero()}});
        hide->Event(0.25f, "OnHideComplete");
        return Controller("Overlay", std::move(show), std::move(hide));
    }();
    return ctl;
}

Canvas& AddCanvas(GameObject& go, int sortOrder) {
    Canvas& c = go.AddComponent<Canvas>();
    c.SetScaleMode(Canvas::ScaleMode::ScaleWithScreenSize);
    c.SetReferenceResolution({1080, 1920});
    // Weighs width and height equally, so on displays that aren't 9:16 the scale is a compromise
    // between the two.
    c.SetMatchWidthOrHeight(0.5f);
    c.SetSortOrder(sortOrder);
    return c;
}

// Reuses a RectTransform that is already there, so it can also reposition an object. When the two
// anchors coincide, size is the actual size; when they differ, it is added to the span between
// them, and zero fills that span exactly.
RectTransform& Place(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size,
                     Vector2 pivot) {
    RectTransform* rt = go.GetComponent<RectTransform>();
    if (!rt) rt = &go.AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return *rt;
}

GameObject& Stretched(World& w, Transform& parent, std::string_view name) {
    GameObject& go = w.CreateObject(name, &parent);
    go.AddComponent<RectTransform>().Stretch();
    return go;
}

// The name must stay "Content", the path the clips animate. The safe area applies to this child
// alone, so a background placed on the parent can still reach the screen's edges.
GameObject& SafeContent(World& w, Transform& parent) {
    GameObject& go = Stretched(w, parent, "Content");
    go.GetComponent<RectTransform>()->SetFitsSafeArea(true);
    return go;
}

// Leaves the image's raycast setting as it is; a caller that wants touches to pass through turns
// it off, as Manager does for "Cover".
Image& Panel(World& w, Transform& parent, std::string_view name, Color color, float cornerRadius) {
    GameObject& go = Stretched(w, parent, name);
    Image& img = go.AddComponent<Image>();
    img.SetColor(color);
    img.SetCornerRadius(cornerRadius);
    return img;
}

// The text ignores raycasts so that touches reach the button or panel behind it.
Text& Label(World& w, Transform& parent, std::string_view name, std::string_view text, float size, Color color,
            UiFont font) {
    GameObject& go = Stretched(w, parent, name);
    Text& t = go.AddComponent<Text>();
    t.SetText(text);
    t.SetFontSize(size);
    t.SetColor(color);
    t.SetFont(font);
    t.SetRaycastTarget(false);
    return t;
}

// Encodes one code point as one to four UTF-8 bytes: the lead byte carries the length mark and the
// top bits, and the following bytes carry six bits apiece. For example, 0xf004 takes the
// three-byte branch and gives ef 80 84. Expects a valid code point.
std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xe0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xf0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

// Passes one anchor as both minimum and maximum, so the box keeps its size however the parent is
// stretched.
GameObject& Box(World& w, Transform& parent, std::string_view name, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject& go = w.CreateObject(name, &parent);
    Place(go, anchor, anchor, position, size);
    return go;
}

Text& Words(World& w, Transform& parent, const WordsSpec& spec) {
    GameObject& go = Box(w, parent, spec.name, spec.anchor, spec.position, spec.size);
    Text& t = go.AddComponent<Text>();
    t.SetText(spec.text);
    t.SetFontSize(spec.fontSize);
    t.SetColor(spec.color);
    t.SetFont(spec.font);
    t.SetAlignment(spec.align);
    t.SetRaycastTarget(false);
    return t;
}

GameObject& Card(World& w, Transform& parent, std::string_view name, Vector2 position, Vector2 size, Color color) {
    GameObject& go = Box(w, parent, name, {0.5f, 0.5f}, position, size);
    Image& img = go.AddComponent<Image>();
    img.SetColor(color);
    img.SetCornerRadius(56);
    Shadow& s = go.AddComponent<Shadow>();
    s.SetEffectColor(Color{0.05f, 0.07f, 0.15f, 0.28f});
    s.SetEffectDistance({0, -22});
    return go;
}

namespace {

// Corners and text scale with the height: a button 100 high gets a radius of 30 and a font size of
// 42. The shadow is added just for the Shadow transition, and spec.icon is not read.
GButton& PlainButton(World& w, Transform& parent, const ButtonSpec& spec) {
    GameObject& go = Box(w, parent, spec.name, spec.anchor, spec.position, spec.size);
    Image& img = go.AddComponent<Image>();
    img.SetColor(spec.color);
    img.SetCornerRadius(spec.size.y * 0.3f);
    if (spec.transition == GButton::eTransition::Shadow) {
        Shadow& s = go.AddComponent<Shadow>();
        s.SetEffectColor(spec.shadow);
        s.SetEffectDistance({0, -16});
        s.SetUseGraphicAlpha(true);
    }
    GButton& b = go.AddComponent<GButton>();
    b.m_Transition = spec.transition;
    Label(w, go.transform(), "Label", spec.label, spec.size.y * 0.42f);
    return b;
}

// Half the shorter side as radius makes a square button a circle and a wide one a pill. The
// transition is Shadow here, whatever spec.transition holds.
GButton& RoundButton(World& w, Transform& parent, const ButtonSpec& spec) {
    const Vector2 size = spec.size;
    GameObject& go = Box(w, parent, spec.name, spec.anchor, spec.position, size);
    Image& img = go.AddComponent<Image>();
    img.SetColor(spec.color);
    img.SetCornerRadius(std::min(size.x, size.y) * 0.5f);
    Shadow& s = go.AddComponent<Shadow>();
    s.SetEffectColor(spec.shadow);
    s.SetEffectDistance({0, -18});
    s.SetUseGraphicAlpha(true);
    GButton& b = go.AddComponent<GButton>();
    b.m_Transition = GButton::eTransition::Shadow;
    settings::AddClickSound(go);
    const float h = size.y;
    const uint32_t icon = spec.icon;
    // Without a label the icon's box covers the whole button; with neither label nor icon the
    // button stays blank.
    if (spec.label.empty()) {
        if (icon)
            Words(w, go.transform(),
                  {.name = "Icon", .text = Utf8(icon), .size = size, .fontSize = h * 0.46f, .font = UiFont::Icon});
        return b;
    }
    // Icon and label share the row in proportion to the height. At h = 100 the icon is 60 wide and
    // positioned at 45 + 30 = 75, the label starts at 45 + 60 = 105, and 30 stay free on the
    // right. Without an icon the insets are zero and the label spans the button.
    const float iconWidth = icon ? h * 0.6f : 0;
    if (icon)
        Words(w, go.transform(),
              {.name = "Icon",
               .text = Utf8(icon),
               .anchor = {0, 0.5f},
               .position = {h * 0.45f + iconWidth * 0.5f, 0},
               .size = {iconWidth, h},
               .fontSize = h * 0.4f,
               .font = UiFont::Icon});
    const float left = icon ? h * 0.45f + iconWidth : 0;
    GameObject& text = w.CreateObject("Label", &go.transform());
    text.AddComponent<RectTransform>().Stretch(left, 0, icon ? h * 0.3f : 0, 0);
    Text& t = text.AddComponent<Text>();
    t.SetText(spec.label);
    t.SetFont(UiFont::Display);
    t.SetFontSize(h * 0.42f);
    t.SetColor(Colors::kInk);
    t.SetRaycastTarget(false);
    return b;
}

}  // namespace

GButton& Button(World& w, Transform& parent, const ButtonSpec& spec) {
    return spec.look == ButtonLook::Plain ? PlainButton(w, parent, spec) : RoundButton(w, parent, spec);
}

GStateManager& Manager(World& w, std::string_view firstState, float fadeDuration) {
    GameObject& go = w.CreateObject("StateManager");
    GStateManager& mgr = go.AddComponent<GStateManager>();
    mgr.m_FristState.assign(firstState);

    GameObject& shield = w.CreateObject("Shield");
    // One step below the popup order, so the shade darkens what lies behind a popup but not the
    // popup itself.
    AddCanvas(shield, GStateManager::kPopupSortOrder - 1);
    Panel(w, shield.transform(), "Dim", Colors::kShade);
    shield.SetActive(false);
    mgr.m_Shield = &shield;

    GameObject& fade = w.CreateObject("Fade");
    AddCanvas(fade, 10000);
    CanvasGroup& group = fade.AddComponent<CanvasGroup>();
    // Unlike the two shields, the fade object stays active, so it must start invisible, and its
    // cover must let touches through.
    group.SetAlpha(0);
    group.SetInteractable(false);
    Panel(w, fade.transform(), "Cover", Color{0.02f, 0.02f, 0.04f, 1}).SetRaycastTarget(false);
    GFadeEffect& effect = fade.AddComponent<GFadeEffect>();
    effect.m_CanvasGroup = &group;
    effect.m_Duration = fadeDuration;
    mgr.m_TransitionEffect = &effect;

    GameObject& empty = w.CreateObject("EmptyShield");
    // Sorted above even the fade. The panel is fully transparent but keeps its raycasts, so while
    // active it catches touches without being seen; it starts inactive because it would otherwise
    // block the whole UI.
    AddCanvas(empty, 10001);
    Panel(w, empty.transform(), "Catch", Color{0, 0, 0, 0});
    empty.SetActive(false);
    mgr.m_EmptyShield = &empty;
    return mgr;
}

}  // namespace sb::content::screens
