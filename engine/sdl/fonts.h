// TrueType and OpenType faces rasterised by stb_truetype: the body face, the bold display face and
// the icon font. Each face's file is mapped once and shared by all its pixel sizes; a size is a
// scale and the metrics text layout needs, rounded as FreeType rounds them with light hinting
// (advances to whole pixels, ascent and line height up). The open sizes live in storage made
// once, so text whose size animates costs no allocation once its sizes are open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/text_layout.h"

namespace sb {

enum class FontFace : uint8_t { Body, Display, Icon };

struct FontFile;     // one face's mapped file and its parsed tables
struct FontScratch;  // the rasteriser's working memory, made once

// Where a glyph's pixels sit in its box. The box starts at the pen position and the line's top and
// ends at the right and bottom of the glyph's pixels; a glyph reaching left of the pen or above
// the line's top starts at the box's edge instead, so nothing of it is cut.
struct GlyphBox {
    int width = 0, height = 0;  // the box; 0 for glyphs without pixels (spaces)
    int inkX = 0, inkY = 0;     // where the glyph's pixels start in the box
    int inkWidth = 0, inkHeight = 0;
    int glyph = 0;  // the glyph's index in its face
};

// One face at one pixel size (or an empty slot of the library).
class Font final : public FontMetrics {
public:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    // Takes this face at this size (null: empty).
    void Reset(FontFile* file, FontFace face, int pixels);

    float Advance(uint32_t codepoint) const override;
    float Kerning(uint32_t left, uint32_t right) const override;
    float LineHeight() const override { return lineSkip_; }
    float Ascent() const override { return ascent_; }
    FontFace face() const { return face_; }
    int pixels() const { return pixels_; }
    bool empty() const { return file_ == nullptr; }

    // The glyph's box at this size.
    GlyphBox Measure(uint32_t codepoint) const;
    // Writes the glyph's coverage (0..255) into `out`, the top-left pixel of its ink, rows
    // `stride` bytes apart. Allocates nothing once the library's scratch has grown to the largest
    // glyph drawn.
    void Rasterize(const GlyphBox& box, uint8_t* out, int stride) const;

private:
    FontFile* file_ = nullptr;
    FontFace face_ = FontFace::Body;
    int pixels_ = 0;
    int64_t scale_ = 0;  // font units to 26.6 pixels, 16.16 fixed point
    float rasterScale_ = 0;
    float lineSkip_ = 0, ascent_ = 0;
    int ascentPixels_ = 0;
};

class FontLibrary {
public:
    static constexpr int kMinPixels = 4, kMaxPixels = 512;
    // How many face/size pairs stay open at once; past that the least recently asked for is closed.
    static constexpr int kMaxOpen = 256;
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    // Finds the font files (logs each missing face once). A face's file is read the first time
    // one of its sizes is asked for; where it is no font that can be read, the face's next
    // installed file is (the display face's is DejaVu's bold).
    void Open();
    // Reads a face from this file instead, or from `fallback` where this one is no font that can be
    // read (its sizes open so far are closed).
    void UsePath(FontFace face, std::string path, std::string fallback = {});
    // The face at a pixel size (clamped to kMinPixels..kMaxPixels); none when its file is missing
    // or is no font. Valid until the next call.
    Font* Get(FontFace face, int pixels);
    // Where each face is read from (empty when not found or unreadable).
    const std::string& path(FontFace face) const { return paths_[static_cast<int>(face)]; }
    // Face/size pairs open now.
    int openCount() const { return used_; }
    // Face/size pairs opened since the start, those opened again after being closed included.
    long long opened() const { return opened_; }

private:
    static constexpr int kSizes = kMaxPixels - kMinPixels + 1;
    FontFile* File(FontFace face);
    std::string paths_[3];
    std::string fallbacks_[3];  // where a face is read from when its file cannot be
    std::unique_ptr<FontScratch> scratch_;
    std::unique_ptr<FontFile> files_[3];
    std::unique_ptr<Font[]> slots_;        // kMaxOpen
    std::unique_ptr<uint64_t[]> lastUse_;  // per slot, for closing the least recently used
    std::unique_ptr<int16_t[]> slotOf_;    // per face and size: its slot, or -1
    int used_ = 0;
    long long opened_ = 0;
    uint64_t tick_ = 0;
};

}  // namespace sb
