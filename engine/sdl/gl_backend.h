// The desktop's backend of the world: it draws the world and the UI with the renderers, reads the
// frame back for captures and screenshots, and presents.
#pragma once

#include <epoxy/gl.h>
// epoxy first: SDL's headers must not bring in a GL header of their own.
#include <SDL.h>

#include <string>
#include <vector>

#include "engine/sdl/ui_renderer.h"
#include "engine/sdl/world_renderer.h"
#include "engine/world_internals.h"

namespace sb {

class GlBackend final : public Backend {
public:
    SDL_Window* window = nullptr;
    WorldRenderer* world = nullptr;
    UiRenderer* ui = nullptr;
    TextureCache* textures = nullptr;
    std::string screenshotFile;
    long screenshotFrame = -1;
    bool screenshotSaved = false;
    int width = 0, height = 0;
    double presentAt = 0;   // when the last frame reached Present
    double presentCpu = 0;  // this thread's CPU clock then

    void Render(World& w, float alpha) override { world->Render(w, alpha, width, height); }
    void DrawGui(World& w, const Gui& gui) override;
    bool ReadScreen(World& w, const ScreenRect& r, Texture2D& out) override;
    void Present(World& w) override;
    // Frees what the backend holds in the GL context (its context current).
    void ReleaseGl();

private:
    // Saves the screenshot asked for on the command line when this is its frame.
    void SaveScreenshotIfDue(World& w);
    std::vector<uint8_t> row_;    // one row, for turning the read-back picture the right way up
    GLsync lastFrame_ = nullptr;  // completes when the frame last handed on has been drawn
};

}  // namespace sb
