// The screens of the game scene: the menu with its popups, the run screens, the overlays, the
// promotion and the store links, each laid out for a portrait 1080 x 1920 canvas.
#pragma once

#include "platform/engine.h"

class GStateManager;
class GameManager;
class PlayerManager;

namespace sb::content {

struct RoadSettings {
    Light* gameLight = nullptr;  // the light of the game world, which the store blanks
    GameManager* gameManager = nullptr;
    PlayerManager* playerManager = nullptr;
};

// Builds the screen manager, every screen, popup and overlay, the promotion and the links. Call it
// after the run's singletons exist: the screens find them when they are created. The screens that
// take play-area taps (menu, game, touch-to-start, the continue offer, the end) each get a touch
// area wired to their handler: the menu starts a run, the game turns the character, touch-to-start
// restarts the run; a key tap takes the continue offer's video and leaves the end screen for the
// menu (their backdrops take pointer presses).
GStateManager& BuildRoad(World& world, const RoadSettings& settings);

}  // namespace sb::content
