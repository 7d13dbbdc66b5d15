/*
 * Draws a world's system overlay as a separate UI pass, or does nothing when it is empty.
 */
#include "engine/sdl/overlay_draw.h"

#include "engine/system_overlay.h"

namespace sb {

void DrawSystemOverlay(World& world, UiRenderer& ui, int width, int height) {
    SystemOverlay& overlay = SystemOverlay::Of(world);
    if (overlay.empty()) return;
    ui.Begin(width, height);
    ui.Draw(overlay.draw());
    ui.End();
}

}  // namespace sb
