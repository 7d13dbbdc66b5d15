// Draws what the platform's SDK views show over the game (ads, the leaderboard screen).
#pragma once

#include "engine/sdl/ui_renderer.h"
#include "platform/engine.h"

namespace sb {

// Over the finished frame: after the game's own end-of-frame captures, so those never show it.
void DrawSystemOverlay(World& world, UiRenderer& ui, int width, int height);

}  // namespace sb
