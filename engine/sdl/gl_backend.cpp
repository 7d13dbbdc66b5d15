/*
 * Draws the UI pass, then finishes a frame in order: system overlay, timing, any due screenshot,
 * texture cache upkeep and buffer swap.
 */
#include "engine/sdl/gl_backend.h"

#include "engine/sdl/host_clock.h"
#include "engine/sdl/overlay_draw.h"

namespace sb {

void GlBackend::DrawGui(World& w, const Gui& gui) {
    ui->Begin(width, height);
    if (const UiDrawList* list = InternalsOf(w).uiDrawList) ui->Draw(*list);
    ui->DrawLabels(gui);
    ui->End();
}

void GlBackend::Present(World& w) {
    DrawSystemOverlay(w, *ui, width, height);  // after the game's own captures, before the screenshot
    presentAt = Now();
    presentCpu = ThreadCpuSeconds();
    // Must come before the swap, after which the back buffer's contents are undefined.
    SaveScreenshotIfDue(w);
    textures->EndFrame();
    SDL_GL_SwapWindow(window);
    ui->FrameShown();
}

}  // namespace sb
