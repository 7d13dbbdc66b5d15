// Text layout independent of any font library: UTF-8 decoding, line breaking at spaces and
// newlines, and placing lines in a box by a nine-way alignment, from a font's metrics.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sb {

// What layout needs to know of a font at one pixel size.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    virtual float Advance(uint32_t codepoint) const = 0;
    // Extra advance between two glyphs (negative pulls them together).
    virtual float Kerning(uint32_t /*left*/, uint32_t /*right*/) const { return 0; }
    virtual float LineHeight() const = 0;  // baseline to baseline
    virtual float Ascent() const = 0;      // line top to baseline
};

// Decodes the next code point at `i` and advances it; malformed bytes read as U+FFFD, one byte each.
uint32_t NextCodepoint(std::string_view s, std::size_t& i);

struct PlacedGlyph {
    uint32_t codepoint;
    float x;  // pen position (left of the glyph box)
    float y;  // top of its line
};

struct TextBox {
    float x = 0, y = 0, width = 0, height = 0;
};

struct TextLayoutResult {
    float width = 0;   // widest line
    float height = 0;  // lines × line height
    int lines = 0;
};

// Lays `text` out in `box`: lines break at '\n' and, when `wrap`, at the last space before a line
// would overflow the box's width (a single word wider than the box stays whole). `column` 0..2
// is left, centre, right; `row` 0..2 is top, middle, bottom. Text larger than the box overflows
// it around the aligned point. Appends the visible glyphs (no spaces or newlines) to `out`,
// which keeps its capacity from call to call.
TextLayoutResult LayoutText(std::string_view text, const FontMetrics& font, const TextBox& box, int column, int row,
                            bool wrap, std::vector<PlacedGlyph>& out);

}  // namespace sb
