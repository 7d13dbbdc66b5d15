// Rendering as the game sees it: textures (screen captures and raw images, PNG encoding) and
// materials; the renderer's work extends it with meshes, mesh renderers, cameras and lights.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// A material: how a surface is drawn, with named colour properties ("_Color" is the main colour,
// "_TintColor" the tint of transparent effects). Shared by every renderer that uses it.
class Material {
public:
    explicit Material(std::string name = "Material") : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    // White when the property was never set.
    Color GetColor(std::string_view property) const {
        for (const auto& p : colors_)
            if (p.name == property) return p.value;
        return Color::White();
    }
    void SetColor(std::string_view property, Color c) {
        for (auto& p : colors_)
            if (p.name == property) {
                p.value = c;
                return;
            }
        colors_.push_back({std::string(property), c});
    }
    bool HasProperty(std::string_view property) const {
        for (const auto& p : colors_)
            if (p.name == property) return true;
        return false;
    }

private:
    struct Property {
        std::string name;
        Color value;
    };
    std::string name_;
    std::vector<Property> colors_;
};

}  // namespace sb
