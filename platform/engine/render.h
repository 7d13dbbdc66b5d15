// Rendering as the game sees it: textures (screen captures and raw images, PNG encoding).
// The desktop backend's issue extends this header with meshes, materials, renderers, cameras and
// lights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/core.h"

namespace sb {

enum class TextureFormat : uint8_t { RGB24, RGBA32 };

// Pixels in memory, rows top to bottom. The renderer uploads it again whenever `version` changes.
class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGB24) { Resize(width, height, format); }
    void Resize(int width, int height, TextureFormat format);
    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int bytesPerPixel() const { return format_ == TextureFormat::RGB24 ? 3 : 4; }
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void MarkChanged() { ++version_; }
    uint32_t version() const { return version_; }
    // PNG bytes of the picture; empty on failure.
    std::vector<uint8_t> EncodeToPNG() const;
    bool SavePNG(const std::string& path) const;

private:
    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::RGB24;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 0;
};

}  // namespace sb
