// The one vocabulary content builds screens with: canvases, boxes, panels, labels and words, cards,
// buttons (specs named field by field), the colours and icons, the screen manager with its shields
// and fade, and the shared show and hide animations of screens, popups and overlays (real time,
// ending with the events the screen base and overlays wait for).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/engine/animation.h"
#include "platform/ui.h"
#include "screens/GButton.h"
#include "screens/GOverlay.h"
#include "screens/GState.h"
#include "screens/GStateManager.h"

namespace sb::content::screens {

// The screens' colours: the game scene's, then the placeholder screens' and the demos'.
struct Colors {
    static constexpr Color kInk{1, 1, 1, 1};
    static constexpr Color kInkSoft{1, 1, 1, 0.78f};
    static constexpr Color kDark{0.13f, 0.15f, 0.24f, 1};
    static constexpr Color kCard{0.99f, 0.97f, 0.93f, 1};
    static constexpr Color kCardInk{0.2f, 0.22f, 0.33f, 1};
    static constexpr Color kGreen{0.3f, 0.78f, 0.45f, 1};
    static constexpr Color kGreenShadow{0.16f, 0.5f, 0.27f, 1};
    static constexpr Color kOrange{0.99f, 0.6f, 0.18f, 1};
    static constexpr Color kOrangeShadow{0.72f, 0.37f, 0.06f, 1};
    static constexpr Color kBlue{0.25f, 0.6f, 0.93f, 1};
    static constexpr Color kBlueShadow{0.12f, 0.36f, 0.62f, 1};
    static constexpr Color kRed{0.93f, 0.33f, 0.33f, 1};
    static constexpr Color kRedShadow{0.62f, 0.16f, 0.18f, 1};
    static constexpr Color kGrey{0.55f, 0.58f, 0.68f, 1};
    static constexpr Color kGreyShadow{0.33f, 0.35f, 0.44f, 1};
    static constexpr Color kSky{0.84f, 0.9f, 0.95f, 1};
    static constexpr Color kPaleInk{0.98f, 0.98f, 1.0f, 1};
    static constexpr Color kShade{0.05f, 0.06f, 0.1f, 0.55f};
    static constexpr Color kAccent{0.98f, 0.62f, 0.2f, 1};
    static constexpr Color kAccentShadow{0.62f, 0.34f, 0.08f, 1};
    static constexpr Color kCool{0.26f, 0.62f, 0.9f, 1};
    static constexpr Color kCoolShadow{0.12f, 0.33f, 0.55f, 1};
};

// Font Awesome 4.7 code points used on the buttons.
namespace icon {
constexpr uint32_t Play = 0xf04b, Pause = 0xf04c, Cog = 0xf013, Cart = 0xf07a, Trophy = 0xf091, Share = 0xf1e0,
                   Home = 0xf015, Star = 0xf005, Facebook = 0xf09a, Info = 0xf05a, Video = 0xf03d, Close = 0xf00d,
                   Power = 0xf011, Diamond = 0xf219, Hand = 0xf25a, Heart = 0xf004, Check = 0xf00c, Refresh = 0xf021;
}  // namespace icon

// The UTF-8 text of one code point.
std::string Utf8(uint32_t codePoint);

// A child of `parent` placed by anchors (both at `anchor`), position and size.
GameObject& Box(World& w, Transform& parent, std::string_view name, Vector2 anchor, Vector2 position, Vector2 size);

// A text in a box; `font` Display for titles and numbers.
struct WordsSpec {
    std::string_view name{};
    std::string_view text{};
    Vector2 anchor{0.5f, 0.5f};
    Vector2 position{};
    Vector2 size{};
    float fontSize = 40;
    Color color = Colors::kInk;
    UiFont font = UiFont::Display;
    TextAnchor align = TextAnchor::MiddleCenter;
};
Text& Words(World& w, Transform& parent, const WordsSpec& spec);

// A rounded card with a soft shadow under it.
GameObject& Card(World& w, Transform& parent, std::string_view name, Vector2 position, Vector2 size,
                 Color color = Colors::kCard);

enum class ButtonLook : uint8_t {
    // The game's: a pill that sinks onto its shadow with a click sound, an icon, then a label in
    // the display face; no icon and no label leave them out (a round icon button).
    Round,
    // The placeholder screens' and the demos': a rounded box with its label in the body face,
    // sinking onto its shadow only with the Shadow transition; no sound.
    Plain,
};
struct ButtonSpec {
    std::string_view name{};
    std::string_view label{};  // empty: none
    uint32_t icon = 0;         // a code point of the icon font (Round only); 0: none
    Vector2 anchor{0.5f, 0.5f};
    Vector2 position{};
    Vector2 size{};
    Color color{};
    Color shadow{};                                                  // what it sinks onto
    GButton::eTransition transition = GButton::eTransition::Shadow;  // Plain only: Round always sinks
    ButtonLook look = ButtonLook::Round;
};
GButton& Button(World& w, Transform& parent, const ButtonSpec& spec);

// Controllers with the states "Idle" (the shown pose, the default), "Show" and "Hide".
// Screens and popups: both clips end with the event "OnAnimationFinish". Overlays: "Hide" ends
// with "OnHideComplete". The tracks drive the object's canvas group and the child "Content".
AnimatorControllerPtr ScreenController();
AnimatorControllerPtr PopupController();
AnimatorControllerPtr OverlayController();

// A root canvas on `go` that scales with the screen against 1080 x 1920.
Canvas& AddCanvas(GameObject& go, int sortOrder = 0);
// A RectTransform with the given anchors, anchored position and size.
RectTransform& Place(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size,
                     Vector2 pivot = {0.5f, 0.5f});
// A child that fills its parent.
GameObject& Stretched(World& w, Transform& parent, std::string_view name);
// The child "Content" that fills the part of its parent inside the screen's safe area.
GameObject& SafeContent(World& w, Transform& parent);
Image& Panel(World& w, Transform& parent, std::string_view name, Color color, float cornerRadius = 0);
Text& Label(World& w, Transform& parent, std::string_view name, std::string_view text, float size,
            Color color = Colors::kPaleInk, UiFont font = UiFont::Body);
// A screen object: the component T, an animator in real time with `controller`, a canvas and a
// canvas group on the object, a background panel over the whole screen and a child "Content"
// inside the screen's safe area, where the screen's controls go. Added to the manager. A screen
// that `blocksPresses` has its background even when it is clear, so that presses that reach no
// control stop there (the notch's strip included) instead of falling through to the play area.
template <class T>
T& Screen(World& w, GStateManager& manager, std::string_view name, Color background,
          const AnimatorControllerPtr& controller, bool blocksPresses = false) {
    GameObject& go = w.CreateObject(name);
    T& state = go.template AddComponent<T>();
    Animator& anim = go.AddComponent<Animator>();
    anim.SetController(controller);
    anim.SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    AddCanvas(go);
    go.AddComponent<CanvasGroup>();
    if (background.a > 0 || blocksPresses) Panel(w, go.transform(), "Background", background);
    SafeContent(w, go.transform());
    manager.m_States.push_back(&state);
    return state;
}

// An overlay object: component T, an animator with the overlay states, a canvas over the screens
// (sort order 100) and a canvas group; its panel goes under the child "Content", inside the
// screen's safe area.
template <class T>
T& Overlay(World& w, GStateManager& manager, std::string_view name, bool showByDefault) {
    GameObject& go = w.CreateObject(name);
    T& overlay = go.template AddComponent<T>();
    overlay.m_ShowByDefault = showByDefault;
    Animator& anim = go.AddComponent<Animator>();
    anim.SetController(OverlayController());
    anim.SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    AddCanvas(go, 100);
    go.AddComponent<CanvasGroup>();
    SafeContent(w, go.transform());
    manager.m_Overlays.push_back(&overlay);
    return overlay;
}

// The screen manager with its popup shield (sort order 8999), the transition shield (10001) and
// a fade transition (10000) of `fadeDuration` seconds each way.
GStateManager& Manager(World& w, std::string_view firstState, float fadeDuration = 0.35f);

}  // namespace sb::content::screens
