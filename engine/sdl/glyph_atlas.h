// Glyphs rasterised once into one coverage texture, packed on shelves, shared by the UI
// text, the labels and the world's text. When the texture or the table of glyphs fills up it
// starts over. Both are made once, so a glyph costs no allocation.
#pragma once

#include <cstdint>
#include <memory>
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
    static constexpr int kMinSide = 1024, kMaxSide = 4096;
    // Glyphs held at once (spaces included); the table has twice as many places.
    static constexpr int kMaxGlyphs = 4096;
    ~GlyphAtlas();
    // The texture's side grows with the screen (1024 for a 960-pixel screen, 3072 for 1920), so
    // that the sizes animated labels pass through stay in it at any resolution.
    // `screenPixels`: the screen's longer side.
    bool Init(int screenPixels = 960);
    int side() const { return side_; }
    // The glyph, rendered on first use; none for glyphs without pixels (spaces) or the atlas
    // cannot hold it.
    const GlyphEntry* Get(const Font& font, uint32_t codepoint);
    GLuint texture() const { return texture_; }
    // Counts restarts: entries of an older generation are gone.
    uint32_t generation() const { return generation_; }
    // Glyphs held now.
    int count() const { return count_; }
    // Glyphs rendered since the start, and restarts after the first.
    long long rendered() const { return rendered_; }
    long long restarts() const { return restarts_; }

private:
    static constexpr uint32_t kPlaces = 2 * kMaxGlyphs;  // a power of two
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    static constexpr int kBorder = 1;         // empty texels around each glyph
    static constexpr int kScratchRows = 128;  // the upload buffer holds this many full rows at first
    void Reset();
    // The place of the key, or the empty place where it goes.
    uint32_t Find(uint64_t key) const;
    GLuint texture_ = 0;
    int side_ = kMinSide;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    uint32_t generation_ = 1;
    std::unique_ptr<uint64_t[]> keys_;
    std::unique_ptr<GlyphEntry[]> entries_;
    int count_ = 0;
    long long rendered_ = 0, restarts_ = -1;
    std::vector<uint8_t> scratch_;
};

}  // namespace sb
