// Draws the UI system's command list and the immediate-mode labels over the world: rounded
// rectangles (signed distance, anti-aliased), text and icons from the glyph atlas, images and raw
// meshes, each clipped to its mask, in list order: one combined program for the first frames, one
// small program per kind of quad once a frame has been shown.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/sdl/fonts.h"
#include "engine/sdl/gl.h"
#include "engine/sdl/glyph_atlas.h"
#include "engine/ui_draw.h"
#include "platform/engine/gui.h"

namespace sb {

// Uploads Texture2D pictures and keeps them while they are used.
class TextureCache {
public:
    ~TextureCache();
    // The GL texture of `t`, uploaded again when its version changed.
    GLuint Get(const Texture2D& t);
    // Drops textures not used for a while (call once per frame).
    void EndFrame();

private:
    struct Entry {
        GLuint id;
        uint32_t version;
        uint64_t lastUsed;
    };
    std::unordered_map<const Texture2D*, Entry> entries_;
    uint64_t frame_ = 0;
};

class UiRenderer {
public:
    ~UiRenderer();
    bool Init(FontLibrary& fonts, GlyphAtlas& atlas, TextureCache& textures);
    void Begin(int screenW, int screenH);
    void Draw(const UiDrawList& list);
    void DrawLabels(const Gui& gui);
    void End();
    // Call once a frame has been shown: the next frame's first pass makes the next program of one
    // mode (one a frame) that the first frames did without.
    void FrameShown();
    // Programs linked so far: 1 (the combined one) until frames have been shown, then up to 5.
    int programsLinked() const;

    // Text in pixels at the top-left origin (used by both passes); flips mirror it inside the box.
    void Text(std::string_view text, FontFace face, float fontSize, const TextBox& box, int column, int row,
              Color color, bool flipX = false, bool flipY = false);

private:
    // What a quad draws, also its mode number in the combined program.
    // Solid: an opaque rectangle with square corners on whole pixels, drawn without blending.
    enum Mode : uint8_t { kImage, kBox, kGlyph, kSolid, kModes };
    struct Program {
        GLuint id = 0;
        GLint uScreen = -1;
        int screenW = 0, screenH = 0;  // what uScreen holds
    };
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float lx, ly, hx, hy;  // position inside the rectangle (from its centre), half size
        float radius, mode;    // mode 0 textured colour, 1 rounded rectangle, 2 glyph coverage
    };
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c, Mode mode,
              float radius);
    // Starts a new batch unless the quads that follow draw with the batch's program, texture and
    // clip; batches are drawn in list order.
    void Use(Mode mode, GLuint texture, const UiDrawCommand* clip);
    void Flush();
    bool Link(Program& p, const char* name, const char* vertex, const char* fragment, const char* defines);

    FontLibrary* fonts_ = nullptr;
    GlyphAtlas* atlas_ = nullptr;
    TextureCache* textures_ = nullptr;
    Program all_;               // every mode in one
    Program modes_[kModes];     // one per mode, made after the first frame shown
    int nextMode_ = 0;          // the next of them to make
    bool linkDue_ = false;      // a frame was shown since the last one was made
    Program* batch_ = nullptr;  // the program of the batch being built
    bool batchBlends_ = true;   // whether it blends (all but solid quads)
    bool blending_ = true;      // whether GL blends now
    GLuint nearest_ = 0;        // the glyphs' sampler
    GLuint sampler_ = 0;        // the sampler bound to unit 0 now
    GLuint vao_ = 0, vbo_ = 0, white_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<PlacedGlyph> glyphs_;
    GLuint boundTexture_ = 0;
    bool clipped_ = false;
    UiRect clip_;
    int screenW_ = 0, screenH_ = 0;
};

}  // namespace sb
