/*
 * Builds a scene that exercises the screen manager with two near-identical screens, a popup and
 * two overlays. Screens are addressed by name: a button action keeps the manager and a name and
 * looks up the rest when pressed, so the screens can be built before the popup and overlays they
 * open. The names in the actions must therefore match those the parts are created with. Both
 * screens carry their own background colour and music, so a switch between them changes those too.
 */
#include "demos/screens_demo.h"

#include <cmath>
#include <memory>
#include <string>

#include "characters/PlayerManager.h"
#include "content/screens_hud.h"
#include "content/screens_ui.h"
#include "content/settings_ui.h"
#include "content/sounds.h"
#include "screens/GPopup.h"
#include "services/GBackgroundCamera.h"

namespace sb::demos {

namespace {

namespace ui = content::screens;
using Kind = GButton::eTransition;

// A placeholder screen: the back key opens the popup (first screen) or goes back (second).
class DemoScreen final : public GState {
public:
    std::string backTo;  // empty: the back key opens "Popup"

    // Does nothing until the screen has a manager. In this scene only Beta sets backTo, so its
    // back key fades to Alpha, while Alpha's opens the popup.
    void OnKeyBack() override {
        if (!m_Manager) return;
        if (backTo.empty())
            m_Manager->Popup("Popup");
        else
            m_Manager->TransitionLoad(backTo);
    }
};

// Buttons click with the confirm sound and a light tap when pressed.
template <class F>
GButton& ActionButton(World& w, Transform& parent, ui::ButtonSpec spec, F&& action) {
    // Size and look are overwritten whatever the caller put in the spec; the spec is taken by
    // value, so the caller's own copy stays as it was.
    spec.size = {680, 140};
    spec.look = ui::ButtonLook::Plain;
    GButton& b = ui::Button(w, parent, spec);
    content::settings::AddClickSound(b.gameObject());
    b.m_OnClick.Add(std::forward<F>(action));
    return b;
}

// Makes one of the two screens and leaves colour, music and back target to the caller. The name in
// `other` is the screen that the first three buttons lead to, each by a different kind of switch.
DemoScreen& PlaceholderScreen(World& w, GStateManager& mgr, const char* name, const char* title, const char* other,
                              Color tint) {
    DemoScreen& s = ui::Screen<DemoScreen>(w, mgr, name, Color{0, 0, 0, 0}, ui::ScreenController());
    Transform& content = *s.transform().Find("Content");
    GameObject& head = w.CreateObject("Title", &content);
    ui::Place(head, {0, 1}, {1, 1}, {0, -260}, {0, 200});
    ui::Label(w, head.transform(), "Text", title, 110, ui::Colors::kPaleInk, UiFont::Display);
    GameObject& sub = w.CreateObject("Subtitle", &content);
    ui::Place(sub, {0, 1}, {1, 1}, {0, -400}, {0, 80});
    ui::Label(w, sub.transform(), "Text", "placeholder screen", 44, Color{1, 1, 1, 0.7f});

    GameObject& card = w.CreateObject("Card", &content);
    ui::Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {860, 1140});
    ui::Panel(w, card.transform(), "Back", tint, 48);
    Transform& c = card.transform();
    GStateManager* m = &mgr;
    // Copied into a string that the actions hold by value, so a later press does not depend on the
    // caller's character pointer. The manager is held as a plain pointer and has to outlive the
    // buttons.
    const std::string target = other;
    // The six buttons step down by 170 from 425 to -425; at 140 high that leaves 30 between them
    // and 75 to the card's upper and lower edges.
    ActionButton(w, c,
                 {.name = "Concurrent",
                  .label = "Both animate",
                  .position = {0, 425},
                  .color = ui::Colors::kAccent,
                  .shadow = ui::Colors::kAccentShadow},
                 [m, target] { m->ConcurrentLoad(target); });
    ActionButton(w, c,
                 {.name = "Transition",
                  .label = "Fade across",
                  .position = {0, 255},
                  .color = ui::Colors::kCool,
                  .shadow = ui::Colors::kCoolShadow},
                 [m, target] { m->TransitionLoad(target); });
    ActionButton(w, c,
                 {.name = "Load",
                  .label = "Swap at once",
                  .position = {0, 85},
                  .color = Color{0.45f, 0.75f, 0.42f, 1},
                  .transition = Kind::Tween},
                 [m, target] { m->Load(target); });
    ActionButton(w, c,
                 {.name = "OpenPopup",
                  .label = "Open popup",
                  .position = {0, -85},
                  .color = Color{0.62f, 0.45f, 0.85f, 1},
                  .transition = Kind::Tween},
                 [m] { m->Popup("Popup"); });
    ActionButton(w, c,
                 {.name = "Hint",
                  .label = "Hint overlay",
                  .position = {0, -255},
                  .color = Color{0.3f, 0.32f, 0.4f, 1},
                  .transition = Kind::ColorTint},
                 [m] {
                     // Looked up at each press because the overlay is built after the screens; if
                     // it is not found, the press does nothing. The canvas's enabled flag decides
                     // between hiding and showing, so the button keeps no state of its own.
                     GOverlay* o = m->FindOverlayByName("TouchToStart");
                     if (!o) return;
                     if (o->canvas()->enabled())
                         m->HideOverlay("TouchToStart", false);
                     else
                         m->ShowOverlay("TouchToStart", false);
                 });
    // The score overlay pops on every point; hidden, it first appears and counts down from the old score.
    ActionButton(w, c,
                 {.name = "Score",
                  .label = "Score +1",
                  .position = {0, -425},
                  .color = Color{0.95f, 0.8f, 0.25f, 1},
                  .shadow = Color{0.6f, 0.45f, 0.1f, 1}},
                 [m] {
                     PlayerManager* pm = PlayerManager::instance();
                     ScoreOverlay* o = m->GetOverlay<ScoreOverlay>("Score");
                     if (!pm || !o) return;
                     if (!o->canvas()->enabled()) {
                         m->ShowOverlay("Score", false);
                         // Has to come before ResetScore, while the old score is still there to
                         // count down from. The new point is added after this block, so a press
                         // scores whether the overlay was hidden or not.
                         o->AnimScoreToCurrent(0.5f);
                         pm->ResetScore();
                     }
                     pm->IncreaseScore(1);
                 });
    // The sound and vibration switches in the top corners.
    namespace settings = content::settings;
    settings::SoundToggle(w, content,
                          {.name = "Sound",
                           .position = {-420, 830},
                           .size = 150,
                           .color = ui::Colors::kCool,
                           .shadow = ui::Colors::kCoolShadow});
    settings::VibrateToggle(w, content,
                            {.name = "Vibrate",
                             .position = {420, 830},
                             .size = 150,
                             .color = ui::Colors::kCool,
                             .shadow = ui::Colors::kCoolShadow});
    GameObject& hint = w.CreateObject("Keys", &content);
    ui::Place(hint, {0, 0}, {1, 0}, {0, 120}, {0, 80});
    ui::Label(w, hint.transform(), "Text", "Esc: back key", 40, Color{1, 1, 1, 0.6f});
    return s;
}

void BuildScene(World& w) {
    GameObject& bgGo = w.CreateObject("BackgroundCamera");
    Camera& cam = bgGo.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.depth = -1;
    // An empty mask draws no objects, so this camera only clears the view to its colour, and depth
    // -1 puts it before cameras of higher depth. The screens have transparent backgrounds, which
    // lets that colour show through.
    cam.cullingMask = 0;
    bgGo.AddComponent<GBackgroundCamera>().m_TweenTime = 1.5f;

    content::BuildAudio(w);
    PlayerManager& pm = w.CreateObject("PlayerManager").AddComponent<PlayerManager>();

    // Alpha is named here before the next call creates it, so the two strings have to stay the
    // same.
    GStateManager& mgr = ui::Manager(w, "Alpha", 0.35f);
    DemoScreen& a = PlaceholderScreen(w, mgr, "Alpha", "SCREEN A", "Beta", Color{0.1f, 0.16f, 0.3f, 0.85f});
    a.color = {eGStateColorType::Fade, Color{0.13f, 0.28f, 0.5f, 1}};
    a.bgm = {eGStateBGMType::New, content::music::kMenu};
    DemoScreen& b = PlaceholderScreen(w, mgr, "Beta", "SCREEN B", "Alpha", Color{0.3f, 0.12f, 0.1f, 0.85f});
    b.color = {eGStateColorType::Fade, Color{0.55f, 0.25f, 0.16f, 1}};
    b.bgm = {eGStateBGMType::New, content::music::kGame};
    b.backTo = "Alpha";

    GPopup& popup = ui::Screen<GPopup>(w, mgr, "Popup", Color{0, 0, 0, 0}, ui::PopupController());
    popup.bgm = {eGStateBGMType::Pause, 0};
    // Without entries here, the popup's own Pause setting applies whichever screen it opens over.
    popup.overrideBGM.clear();
    Transform& pc = *popup.transform().Find("Content");
    GameObject& box = w.CreateObject("Box", &pc);
    ui::Place(box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {820, 720});
    ui::Panel(w, box.transform(), "Back", Color{0.96f, 0.95f, 0.92f, 1}, 56);
    GameObject& title = w.CreateObject("Title", &box.transform());
    ui::Place(title, {0, 1}, {1, 1}, {0, -120}, {0, 140});
    ui::Label(w, title.transform(), "Text", "POPUP", 90, Color{0.12f, 0.12f, 0.16f, 1}, UiFont::Display);
    GameObject& body = w.CreateObject("Body", &box.transform());
    ui::Place(body, {0, 0.5f}, {1, 0.5f}, {0, 40}, {-80, 160});
    ui::Label(w, body.transform(), "Text", "The music pauses while I am open.\nThe back key closes me.", 42,
              Color{0.2f, 0.2f, 0.26f, 1});
    GPopup* pp = &popup;
    ActionButton(w, box.transform(),
                 {.name = "Close",
                  .label = "Close",
                  .position = {0, -220},
                  .color = ui::Colors::kAccent,
                  .shadow = ui::Colors::kAccentShadow},
                 [pp] { pp->Close(); });
    // Closing gives the screen below its music back.
    for (DemoScreen* s : {&a, &b}) s->overrideBGM = {{"Popup", {eGStateBGMType::Resume, 0}}};

    ui::TapHint(w, mgr, "an overlay: Show / Hide");
    // Linked last, since both the player manager and the badge must exist. The Score button
    // reaches the same manager through PlayerManager::instance().
    pm._scoreOverlay = &ui::ScoreBadge(w, mgr);
}

}  // namespace

// Only stores the builder under its name; the objects are created when the world opens the scene.
void RegisterScreensDemo(World& world) {
    world.RegisterScene("screens", [](World& w, Scene&) { BuildScene(w); });
}

}  // namespace sb::demos
