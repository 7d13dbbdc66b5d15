// Textures in memory and their PNG encoding (stb_image_write, whose implementation Debian's libstb holds).
#include <stb/stb_image_write.h>

#include "engine/data_file.h"
#include "engine/saved_data.h"
#include "platform/engine/render.h"

namespace sb {

// Always zeroes the pixels, even at an unchanged size, and bumps version_. Widening before the
// multiplication keeps 32768 × 32768 × 4 from overflowing an int.
void Texture2D::Resize(int width, int height, TextureFormat format) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    format_ = format;
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * bytesPerPixel(), 0);
    ++version_;
}

// The encoder hands its bytes to the lambda, which appends them to out through ctx. An empty
// result means there was nothing to encode or no bytes came.
std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(ctx);
            const auto* b = static_cast<const uint8_t*>(data);
            v->insert(v->end(), b, b + size);
        },
        &out, width_, height_, bytesPerPixel(), pixels_.data(), width_ * bytesPerPixel());
    return out;
}

bool Texture2D::SavePNG(const std::string& path) const {
    const std::vector<uint8_t> png = EncodeToPNG();
    if (png.empty()) return false;
    // Written aside and renamed: a link planted at the name is replaced, never written through.
    if (!ReplaceFile(path, png.data(), png.size(), false)) return false;
    NotifySavedData();
    return true;
}

}  // namespace sb
