// The store's scene content: the "Store" screen with its buttons, gem balance and the carousel's
// drag area, and the stage the carousel shows the characters on (its own camera and light, a
// backdrop and the template cell with its "Scroll" clip), far from the run's world.
#pragma once

#include "characters/Store.h"
#include "content/screens_ui.h"

namespace sb::content {

// Builds the store on `manager`; `gameLight` is the light of the run's world, masked while the
// store is open. The stage shows while the store is entered and hides when the screen closes.
Store& BuildStore(World& w, GStateManager& manager, Light& gameLight);

// Where the stage stands, and the distance between neighbouring characters along its track.
inline constexpr Vector3 kStoreStagePosition{0, 400, 0};

}  // namespace sb::content
