#include "content/demo_store.h"

#include "content/game_content.h"

namespace sb::content {

void RegisterStoreDemo(World& world) {
    // The game scene itself: its menu's store button opens the store.
    world.RegisterScene("store", [](World& w, Scene& s) { BuildGameScene(w, s); });
}

}  // namespace sb::content
