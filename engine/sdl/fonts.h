// TrueType faces through SDL2_ttf: the body face, the bold display face and the icon font, each
// opened once per pixel size, with the metrics that text layout needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/text_layout.h"

typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name

namespace sb {

enum class FontFace : uint8_t { Body, Display, Icon };

// One face at one pixel size.
class SdlFont final : public FontMetrics {
public:
    SdlFont(TTF_Font* font, FontFace face, int pixels);
    ~SdlFont() override;
    SdlFont(const SdlFont&) = delete;
    SdlFont& operator=(const SdlFont&) = delete;

    float Advance(uint32_t codepoint) const override;
    float Kerning(uint32_t left, uint32_t right) const override;
    float LineHeight() const override { return lineSkip_; }
    float Ascent() const override { return ascent_; }
    TTF_Font* handle() const { return font_; }
    FontFace face() const { return face_; }
    int pixels() const { return pixels_; }

private:
    TTF_Font* font_;
    FontFace face_;
    int pixels_;
    float lineSkip_, ascent_;
    // Advances of the first 128 code points, measured the first time each is asked for (< 0: not yet).
    mutable float ascii_[128];
    mutable std::unordered_map<uint32_t, float> other_;
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    // Finds the font files (logs each missing face once). False when SDL2_ttf cannot start.
    bool Open();
    // The face at a pixel size (clamped to 4..512); none when its file is missing.
    SdlFont* Get(FontFace face, int pixels);
    // Where each face is read from (empty when not found).
    const std::string& path(FontFace face) const { return paths_[static_cast<int>(face)]; }

private:
    std::string paths_[3];
    std::unordered_map<uint32_t, std::unique_ptr<SdlFont>> open_;
    bool started_ = false;
};

}  // namespace sb
