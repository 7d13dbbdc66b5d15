// What both backends draw with, made and freed together on a current GL context: the fonts, the
// glyph atlas, the texture cache, the world renderer and the UI renderer.
#pragma once

#include <memory>

#include "engine/sdl/fonts.h"
#include "engine/sdl/glyph_atlas.h"
#include "engine/sdl/ui_renderer.h"
#include "engine/sdl/world_renderer.h"

namespace sb {

struct GlRenderers {
    std::unique_ptr<FontLibrary> fonts;
    std::unique_ptr<GlyphAtlas> atlas;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<WorldRenderer> world;
    std::unique_ptr<UiRenderer> ui;

    // Binds a vertex array (a core context draws nothing without one) and makes and starts the
    // renderers; `screenPixels` (the screen's longer side) sizes the glyph atlas. False when one
    // does not start (it logged why); Stop then frees what was made.
    bool Start(int screenPixels);
    // Frees them, each before what it uses; the context must still be current.
    void Stop();
};

}  // namespace sb
