// The immediate-mode label pass: components draw labels from OnGui; the backend draws the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assert.h"
#include "platform/math.h"

namespace sb {

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;  // screen pixels, origin top left
};

// Which point of a box text sits at: labels, UI texts and world text alike.
enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct GuiStyle {
    int fontSize = 16;
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::UpperLeft;
};

class Gui {
public:
    struct Label {
        GuiRect rect;
        std::string text;
        GuiStyle style;
    };
    void DrawLabel(const GuiRect& rect, std::string_view text, const GuiStyle& style = {});
    // Labels drawn in this frame's pass, in order (the backend draws them; tests read them).
    std::size_t labelCount() const { return count_; }
    const Label& label(std::size_t i) const {
        SB_ASSERT(i < count_, "label index out of range");
        return labels_[i];
    }

private:
    friend class World;  // starts each frame's pass
    // Starts the pass, keeping the label storage for reuse.
    void BeginPass() { count_ = 0; }
    std::vector<Label> labels_;
    std::size_t count_ = 0;
};

}  // namespace sb
