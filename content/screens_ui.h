// Builders for the screens' scene content: canvases, panels, labels, buttons, the screen manager
// with its shields and fade, and the shared show and hide animations of screens, popups and
// overlays (real time, ending with the events the screen base and overlays wait for).
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "platform/engine/animation.h"
#include "platform/ui.h"
#include "screens/GButton.h"
#include "screens/GOverlay.h"
#include "screens/GState.h"
#include "screens/GStateManager.h"

namespace sb::content::screens {

// Colours shared by the placeholder screens and the demo.
struct Palette {
    static constexpr Color kInk{0.98f, 0.98f, 1.0f, 1};
    static constexpr Color kShade{0.05f, 0.06f, 0.1f, 0.55f};
    static constexpr Color kAccent{0.98f, 0.62f, 0.2f, 1};
    static constexpr Color kAccentShadow{0.62f, 0.34f, 0.08f, 1};
    static constexpr Color kCool{0.26f, 0.62f, 0.9f, 1};
    static constexpr Color kCoolShadow{0.12f, 0.33f, 0.55f, 1};
};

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
            Color color = Palette::kInk, UiFont font = UiFont::Body);
// A rounded button with a centred label. Shadow buttons get a drop shadow to sink onto.
GButton& Button(World& w, Transform& parent, std::string_view name, std::string_view label, Vector2 position,
                Vector2 size, GButton::eTransition kind, Color color, Color shadowColor);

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
