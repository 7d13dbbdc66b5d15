#include "engine/sdl/glyph_atlas.h"

#include <algorithm>
#include <cmath>

namespace sb {

GlyphAtlas::~GlyphAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

bool GlyphAtlas::Init(int screenPixels) {
    // A label that animates its size passes through more pixel sizes on a larger screen, each with
    // larger glyphs: the area it needs grows with the cube of the screen, the side with its 1.5th power.
    const double k = std::max(1, screenPixels) / 960.0;
    const int wanted = static_cast<int>(std::ceil(1024 * k * std::sqrt(k) / 256)) * 256;
    side_ = std::clamp(wanted, kMinSide, kMaxSide);
    keys_ = std::make_unique<uint64_t[]>(kPlaces);
    entries_ = std::make_unique<GlyphEntry[]>(kPlaces);
    scratch_.reserve(static_cast<std::size_t>(side_) * kScratchRows);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side_, side_, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    gl::SetClampedSampling(GL_LINEAR);
    Reset();
    return texture_ != 0;
}

uint32_t GlyphAtlas::Find(uint64_t key) const {
    // Fibonacci hashing spreads the face, size and code point bits over the table.
    uint32_t i = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (kPlaces - 1);
    while (keys_[i] != key && keys_[i] != kEmpty) i = (i + 1) & (kPlaces - 1);
    return i;
}

void GlyphAtlas::Reset() {
    std::fill_n(keys_.get(), kPlaces, kEmpty);
    count_ = 0;
    ++restarts_;
    shelfX_ = shelfY_ = shelfH_ = 0;
    ++generation_;
    // Nothing is cleared: every glyph is written with an empty border of its own, so linear
    // filtering at its edges never reads what an earlier glyph left there.
}

const GlyphEntry* GlyphAtlas::Get(const Font& font, uint32_t cp) {
    const uint64_t key = (static_cast<uint64_t>(font.face()) << 56) | (static_cast<uint64_t>(font.pixels()) << 32) | cp;
    if (!keys_) return nullptr;
    uint32_t at = Find(key);
    if (keys_[at] == key) return entries_[at].width > 0 ? &entries_[at] : nullptr;
    if (count_ >= kMaxGlyphs) {
        Reset();
        at = Find(key);
    }
    GlyphEntry e{0, 0, 0, 0, 0, 0, generation_};
    ++rendered_;
    const GlyphBox b = font.Measure(cp);
    const int w = b.width, h = b.height;
    const int pw = w + 2 * kBorder, ph = h + 2 * kBorder;  // with the empty border
    if (w > 0 && h > 0 && pw <= side_ && ph <= side_) {
        if (shelfX_ + pw > side_) {
            shelfY_ += shelfH_;
            shelfX_ = 0;
            shelfH_ = 0;
        }
        if (shelfY_ + ph > side_) {
            Reset();
            at = Find(key);
            e.generation = generation_;
        }
        // Within the capacity reserved at start for all but the largest glyphs.
        scratch_.assign(static_cast<std::size_t>(pw) * ph, 0);
        font.Rasterize(b, scratch_.data() + static_cast<std::size_t>(kBorder + b.inkY) * pw + kBorder + b.inkX, pw);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, pw, ph, GL_RED, GL_UNSIGNED_BYTE, scratch_.data());
        const float inv = 1.0f / side_;
        e.u0 = static_cast<float>(shelfX_ + kBorder) * inv;
        e.v0 = static_cast<float>(shelfY_ + kBorder) * inv;
        e.u1 = static_cast<float>(shelfX_ + kBorder + w) * inv;
        e.v1 = static_cast<float>(shelfY_ + kBorder + h) * inv;
        e.width = w;
        e.height = h;
        shelfX_ += pw;
        if (ph > shelfH_) shelfH_ = ph;
    }
    keys_[at] = key;
    entries_[at] = e;
    ++count_;
    return e.width > 0 ? &entries_[at] : nullptr;
}

}  // namespace sb
