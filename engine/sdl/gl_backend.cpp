#include "engine/sdl/gl_backend.h"

#include "engine/sdl/host_clock.h"
#include "engine/sdl/overlay_draw.h"

namespace sb {

void GlBackend::DrawGui(World& w, const Gui& gui) {
    ui->Begin(width, height);
    if (const UiDrawList* list = InternalsOf(w).services().uiDrawList()) ui->Draw(*list);
    ui->DrawLabels(gui);
    ui->End();
}

void GlBackend::Present(World& w) {
    DrawSystemOverlay(w, *ui, width, height);  // after the game's own captures, before the screenshot
    presentAt = Now();
    presentCpu = ThreadCpuSeconds();
    SaveScreenshotIfDue(w);
    textures->EndFrame();
    // One frame in flight at most: the frame before this one is drawn before this one is handed
    // on. A software rasteriser that is never made to wait (SDL's offscreen driver) otherwise
    // queues frames, each holding its own binned copy of the frame's commands.
    if (lastFrame_) {
        glClientWaitSync(lastFrame_, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        glDeleteSync(lastFrame_);
    }
    SDL_GL_SwapWindow(window);
    lastFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ui->FrameShown();
}

void GlBackend::ReleaseGl() {
    if (lastFrame_) glDeleteSync(lastFrame_);
    lastFrame_ = nullptr;
}

}  // namespace sb
