/*
 * Makes the shared drawing objects, then initialises those that need GL resources, and frees them
 * in the reverse order of their creation.
 */
#include "engine/sdl/gl_renderers.h"

namespace sb {

bool GlRenderers::Start(int screenPixels) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    fonts = std::make_unique<FontLibrary>();
    fonts->Open();
    atlas = std::make_unique<GlyphAtlas>();
    textures = std::make_unique<TextureCache>();
    world = std::make_unique<WorldRenderer>();
    ui = std::make_unique<UiRenderer>();
    // Stops at the first failure, so later ones may be made but not initialised.
    return atlas->Init(screenPixels) && world->Init(*fonts, *atlas, *textures) && ui->Init(*fonts, *atlas, *textures);
}

void GlRenderers::Stop() {
    ui.reset();
    world.reset();
    textures.reset();
    atlas.reset();
    fonts.reset();
}

}  // namespace sb
