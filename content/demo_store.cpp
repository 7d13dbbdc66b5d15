#include "content/demo_store.h"

#include "content/game_content.h"
#include "content/screens_ui.h"
#include "content/store_ui.h"
#include "run/GameManager.h"

namespace sb::content {

namespace {

namespace ui = screens;

// A menu with one button: it hands the world over to the store and takes it back.
class DemoMenu final : public GState {
public:
    Light* sun = nullptr;

    void Enter(const char* stateName, bool animated) override {
        GState::Enter(stateName, animated);
        if (!Is(stateName, "Store")) return;
        if (sun) sun->cullingMask = kAllLayers;
        if (Camera* cam = Camera::main()) cam->cullingMask = kAllLayers;
        if (GameManager* gm = GameManager::instance()) gm->CreatePlayer();
    }
    void Exit(const char* stateName, bool animated) override {
        GState::Exit(stateName, animated);
        if (!Is(stateName, "Store")) return;
        if (GameManager* gm = GameManager::instance()) gm->RemovePlayer();
    }
};

void BuildStoreDemo(World& w, Scene& scene) {
    BuildGameScene(w, scene);
    Light* sun = GameManager::instance()->sun->gameObject().GetComponent<Light>();
    GStateManager& mgr = ui::Manager(w, "Menu", 0.3f);
    DemoMenu& menu = ui::Screen<DemoMenu>(w, mgr, "Menu", Color{0, 0, 0, 0}, ui::ScreenController());
    menu.sun = sun;
    Transform& content = *menu.transform().Find("Content");
    GButton& open = ui::Button(w, content, "StoreButton", "STORE", {0, 0}, {520, 160}, GButton::eTransition::Shadow,
                               ui::Palette::kAccent, ui::Palette::kAccentShadow);
    ui::Place(open.gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 260}, {520, 160});
    GStateManager* m = &mgr;
    open.m_OnClick.Add([m] { m->TransitionLoad("Store"); });
    BuildStore(w, mgr, *sun);
}

}  // namespace

void RegisterStoreDemo(World& world) {
    world.RegisterScene("store", [](World& w, Scene& s) { BuildStoreDemo(w, s); });
}

}  // namespace sb::content
