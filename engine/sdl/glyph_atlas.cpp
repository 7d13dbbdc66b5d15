#include "engine/sdl/glyph_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace sb {

GlyphAtlas::~GlyphAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

bool GlyphAtlas::Init() {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    gl::SetClampedSampling(GL_LINEAR);
    Reset();
    return texture_ != 0;
}

void GlyphAtlas::Reset() {
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfH_ = 0;
    ++generation_;
    // Clear once so that linear filtering at glyph borders reads empty coverage.
    scratch_.assign(static_cast<std::size_t>(kSize) * kSize, 0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE, scratch_.data());
}

const GlyphEntry* GlyphAtlas::Get(SdlFont& font, uint32_t cp) {
    const uint64_t key = (static_cast<uint64_t>(font.face()) << 56) | (static_cast<uint64_t>(font.pixels()) << 32) | cp;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second.width > 0 ? &it->second : nullptr;
    GlyphEntry e{0, 0, 0, 0, 0, 0, generation_};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font.handle(), cp, SDL_Color{255, 255, 255, 255});
    if (s) {
        SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? s
                                : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        const int w = argb ? argb->w : 0, h = argb ? argb->h : 0;
        if (w > 0 && h > 0 && w + 2 <= kSize && h + 2 <= kSize) {
            if (shelfX_ + w + 1 > kSize) {
                shelfY_ += shelfH_ + 1;
                shelfX_ = 0;
                shelfH_ = 0;
            }
            if (shelfY_ + h + 1 > kSize) {
                Reset();
                it = glyphs_.end();
                e.generation = generation_;
            }
            // Coverage is the alpha of the white glyph.
            scratch_.resize(static_cast<std::size_t>(w) * h);
            SDL_LockSurface(argb);
            for (int y = 0; y < h; ++y) {
                const auto* row =
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch;
                for (int x = 0; x < w; ++x) {
                    uint32_t px;
                    SDL_memcpy(&px, row + x * 4, 4);
                    scratch_[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(px >> 24);
                }
            }
            SDL_UnlockSurface(argb);
            glBindTexture(GL_TEXTURE_2D, texture_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, w, h, GL_RED, GL_UNSIGNED_BYTE, scratch_.data());
            const float inv = 1.0f / kSize;
            e.u0 = static_cast<float>(shelfX_) * inv;
            e.v0 = static_cast<float>(shelfY_) * inv;
            e.u1 = static_cast<float>(shelfX_ + w) * inv;
            e.v1 = static_cast<float>(shelfY_ + h) * inv;
            e.width = w;
            e.height = h;
            shelfX_ += w + 1;
            if (h > shelfH_) shelfH_ = h;
        }
        if (argb && argb != s) SDL_FreeSurface(argb);
        SDL_FreeSurface(s);
    }
    auto& slot = glyphs_[key];
    slot = e;
    return slot.width > 0 ? &slot : nullptr;
}

}  // namespace sb
