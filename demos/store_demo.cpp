#include "demos/store_demo.h"

#include "content/game_content.h"

namespace sb::demos {

void RegisterStoreDemo(World& world) {
    // The game scene itself: its menu's store button opens the store.
    world.RegisterScene("store", [](World& w, Scene& s) { content::BuildGameScene(w, s); });
}

}  // namespace sb::demos
