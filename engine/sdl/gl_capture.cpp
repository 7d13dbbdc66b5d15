// Reading the drawn frame back: captures at the end of a frame and the command line's screenshot.
#include <cstring>

#include "engine/sdl/gl_backend.h"

namespace sb {

// `out` must already hold three bytes for each pixel of `r`, because glReadPixels writes into its
// buffer without checking the size.
bool GlBackend::ReadScreen(World&, const ScreenRect& r, Texture2D& out) {
    // Packs rows without padding: at GL's default alignment of 4, a 5-pixel row of 15 bytes would
    // take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom.
    glReadPixels(r.x, height - r.y - r.height, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, out.pixels().data());
    const std::size_t row = static_cast<std::size_t>(r.width) * 3;
    std::vector<uint8_t>& px = out.pixels();
    row_.resize(row);
    // Swaps rows from both ends towards the middle: with a height of 5, rows 0 and 4, then 1 and
    // 3, change places and row 2 stays.
    for (int y = 0; y < r.height / 2; ++y) {
        uint8_t* a = &px[static_cast<std::size_t>(y) * row];
        uint8_t* b = &px[static_cast<std::size_t>(r.height - 1 - y) * row];
        std::memcpy(row_.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, row_.data(), row);
    }
    return glGetError() == GL_NO_ERROR;
}

void GlBackend::SaveScreenshotIfDue(World& w) {
    if (screenshotFile.empty() || static_cast<long>(w.time().frameCount) != screenshotFrame) return;
    Texture2D shot;
    screenshotSaved = CaptureScreen(w, {0, 0, width, height}, shot) && shot.SavePNG(screenshotFile);
    if (screenshotSaved)
        Log::Info("Screenshot of frame " + std::to_string(screenshotFrame) + " saved to " + screenshotFile);
    else
        Log::Error("Cannot save the screenshot to " + screenshotFile);
}

}  // namespace sb
