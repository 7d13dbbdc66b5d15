// What the UI system hands the backend each frame: a flat list of drawing commands in canvas order
// (back to front), in screen pixels with the origin at the top left. The headless backend ignores
// it; the desktop backend draws it over the world, after the world and before the label pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/render.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace sb {

struct UiDrawCommand {
    enum class Kind : uint8_t {
        Rect,   // filled rectangle `rect`, corners rounded by `radius`, in `color`
        Mesh,   // triangles from `firstVertex`/`vertexCount` of the list's vertices (graphics after mesh effects)
        Text,   // `text` laid out in `rect` with `font`, `fontSize`, `align`, in `color`
        Image,  // `texture` stretched over `rect` (uv `uvRect`), tinted by `color`
    };
    Kind kind = Kind::Rect;
    UiRect rect;
    Color color = Color::White();
    float radius = 0;
    // Text
    std::string text;  // storage reused from frame to frame
    UiFont font = UiFont::Body;
    float fontSize = 24;
    TextAnchor align = TextAnchor::MiddleCenter;
    // Image / Mesh
    const Texture2D* texture = nullptr;  // none: white
    UiRect uvRect{0, 0, 1, 1};
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // Text: drawn mirrored left-right / top-bottom inside `rect` (a mesh effect flipped it).
    // Images mirror through their uv rectangle (negative width or height).
    bool flipX = false;
    bool flipY = false;
    // Clipping (masks): when set, nothing outside `clip` is drawn.
    bool clipped = false;
    UiRect clip;
};

class UiDrawList {
public:
    void Clear() {
        count_ = 0;
        vertices_.clear();
    }
    // A fresh command slot at the end (its string keeps its capacity).
    UiDrawCommand& Add() {
        if (count_ == commands_.size()) commands_.emplace_back();
        UiDrawCommand& c = commands_[count_++];
        std::string keep = std::move(c.text);
        c = UiDrawCommand{};
        c.text = std::move(keep);
        c.text.clear();
        return c;
    }
    std::size_t size() const { return count_; }
    const UiDrawCommand& operator[](std::size_t i) const {
        SB_ASSERT(i < count_, "draw command index out of range");
        return commands_[i];
    }
    std::vector<UiVertex>& vertices() { return vertices_; }
    const std::vector<UiVertex>& vertices() const { return vertices_; }

private:
    std::vector<UiDrawCommand> commands_;
    std::size_t count_ = 0;
    std::vector<UiVertex> vertices_;
};

// The UI system's drawing storage, reused from frame to frame.
struct UiSystem::DrawState {
    UiDrawList list;
    std::vector<UiVertex> mesh;  // a graphic's vertices in local space
    std::vector<Canvas*> roots;  // canvases drawn this frame, in order
};

}  // namespace sb
