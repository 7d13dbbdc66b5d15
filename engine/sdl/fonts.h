// TrueType faces through SDL2_ttf: the body face, the bold display face and the icon font, each
// opened once per pixel size, with the metrics that text layout needs. The open sizes live in
// storage made once, so text whose size animates costs no allocation once its sizes are open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/text_layout.h"

typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name

namespace sb {

enum class FontFace : uint8_t { Body, Display, Icon };

// One face at one pixel size (or an empty slot of the library).
class SdlFont final : public FontMetrics {
public:
    SdlFont() = default;
    SdlFont(TTF_Font* font, FontFace face, int pixels) { Reset(font, face, pixels); }
    ~SdlFont() override;
    SdlFont(const SdlFont&) = delete;
    SdlFont& operator=(const SdlFont&) = delete;
    // Closes the font held, if any, and takes this one (null: empty).
    void Reset(TTF_Font* font, FontFace face, int pixels);

    float Advance(uint32_t codepoint) const override;
    float Kerning(uint32_t left, uint32_t right) const override;
    float LineHeight() const override { return lineSkip_; }
    float Ascent() const override { return ascent_; }
    TTF_Font* handle() const { return font_; }
    FontFace face() const { return face_; }
    int pixels() const { return pixels_; }

private:
    TTF_Font* font_ = nullptr;
    FontFace face_ = FontFace::Body;
    int pixels_ = 0;
    float lineSkip_ = 0, ascent_ = 0;
    // Advances of the first 128 code points, measured the first time each is asked for (< 0: not yet).
    mutable float ascii_[128];
    // The first few other code points asked for (icons, a dash); any beyond are measured each time.
    static constexpr int kOther = 24;
    mutable uint32_t otherCode_[kOther];
    mutable float otherAdvance_[kOther];
    mutable int otherCount_ = 0;
};

class FontLibrary {
public:
    static constexpr int kMinPixels = 4, kMaxPixels = 512;
    // How many face/size pairs stay open at once; past that the least recently asked for is closed.
    static constexpr int kMaxOpen = 256;
    FontLibrary();
    ~FontLibrary();
    // Finds the font files (logs each missing face once). False when SDL2_ttf cannot start.
    bool Open();
    // The face at a pixel size (clamped to kMinPixels..kMaxPixels); none when its file is missing.
    // Valid until the next call.
    SdlFont* Get(FontFace face, int pixels);
    // Where each face is read from (empty when not found).
    const std::string& path(FontFace face) const { return paths_[static_cast<int>(face)]; }
    // Face/size pairs open now.
    int openCount() const { return used_; }
    // Face/size pairs opened since the start, those opened again after being closed included.
    long long opened() const { return opened_; }

private:
    static constexpr int kSizes = kMaxPixels - kMinPixels + 1;
    std::string paths_[3];
    std::unique_ptr<SdlFont[]> slots_;     // kMaxOpen
    std::unique_ptr<uint64_t[]> lastUse_;  // per slot, for closing the least recently used
    std::unique_ptr<int16_t[]> slotOf_;    // per face and size: its slot, or -1
    int used_ = 0;
    long long opened_ = 0;
    uint64_t tick_ = 0;
    bool started_ = false;
};

}  // namespace sb
