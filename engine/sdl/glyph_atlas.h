// Glyphs rendered once by SDL2_ttf into one coverage texture, packed on shelves, shared by the UI
// text, the labels and the world's text. When the texture fills up it starts over.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/sdl/fonts.h"
#include "engine/sdl/gl.h"

namespace sb {

struct GlyphEntry {
    float u0, v0, u1, v1;  // in the atlas
    int width, height;     // pixels; the box starts at the pen position and the line's top
    uint32_t generation;
};

class GlyphAtlas {
public:
    static constexpr int kSize = 1024;
    ~GlyphAtlas();
    bool Init();
    // The glyph, rendered on first use; none for glyphs without pixels (spaces) or the atlas
    // cannot hold it.
    const GlyphEntry* Get(SdlFont& font, uint32_t codepoint);
    GLuint texture() const { return texture_; }
    // Counts restarts: entries of an older generation are gone.
    uint32_t generation() const { return generation_; }

private:
    void Reset();
    GLuint texture_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    uint32_t generation_ = 1;
    std::unordered_map<uint64_t, GlyphEntry> glyphs_;
    std::vector<uint8_t> scratch_;
};

}  // namespace sb
