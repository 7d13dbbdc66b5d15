/*
 * Turns UTF-8 text into positioned glyphs in two passes over the same line breaker. LayoutText
 * first walks the text to count lines and find the widest, which fixes the height of the block,
 * then walks it again to place glyphs. Both passes must call NextLine with the same arguments,
 * because the second trusts the line count of the first. Measuring and placing decode through
 * NextCodepoint and add kerning and advance in the same way, so an aligned line fills the width it
 * was measured at.
 */
#include "engine/text_layout.h"

namespace sb {

// Needs i < s.size(), since the lead byte is read unchecked. The bytes E2 82 AC give 0x2, then
// 0x82, then 0x20AC, and i moves on by 3.
uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    int len = 0;
    uint32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xe0) == 0xc0) {
        len = 2, cp = b0 & 0x1f;
    } else if ((b0 & 0xf0) == 0xe0) {
        len = 3, cp = b0 & 0x0f;
    } else if ((b0 & 0xf8) == 0xf0) {
        len = 4, cp = b0 & 0x07;
    } else {
        ++i;
        return 0xfffd;
    }
    // A sequence cut off by the end of the text gives up one byte only, so the bytes after it are
    // decoded afresh.
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xfffd;
    }
    for (int k = 1; k < len; ++k) {
        const uint8_t b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    // Overlong forms, surrogates and values past Unicode are malformed.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, which is below kMin[2] = 0x80, so it is refused here.
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
        ++i;
        return 0xfffd;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

namespace {

// Width of text[begin, end) on one line.
float LineWidth(std::string_view text, std::size_t begin, std::size_t end, const FontMetrics& font) {
    float w = 0;
    uint32_t prev = 0;
    for (std::size_t i = begin; i < end;) {
        const uint32_t cp = NextCodepoint(text, i);
        if (prev) w += font.Kerning(prev, cp);
        w += font.Advance(cp);
        prev = cp;
    }
    return w;
}

struct Line {
    std::size_t begin, end;
};

// Finds where the line starting at `begin` ends (exclusive) and where the next one starts.
Line NextLine(std::string_view text, std::size_t begin, const FontMetrics& font, float maxWidth, bool wrap,
              std::size_t& next) {
    std::size_t hard = text.find('\n', begin);
    if (hard == std::string_view::npos) hard = text.size();
    // The 0.01 lets a line as wide as the box stay whole despite float rounding.
    if (!wrap || LineWidth(text, begin, hard, font) <= maxWidth + 0.01f) {
        next = hard + 1;
        return {begin, hard};
    }
    // Grow word by word while it fits; the first word always stays.
    std::size_t end = text.find(' ', begin);
    // With 10 units a character and a width of 50, "aa bb cc" grows from "aa" to "aa bb" (50) and
    // stops at 80; next becomes 6.
    if (end == std::string_view::npos || end > hard) end = hard;
    while (end < hard) {
        std::size_t more = text.find(' ', end + 1);
        if (more == std::string_view::npos || more > hard) more = hard;
        if (LineWidth(text, begin, more, font) > maxWidth + 0.01f) break;
        end = more;
    }
    next = end;
    while (next < hard && text[next] == ' ') ++next;  // the break eats its spaces
    while (end > begin && text[end - 1] == ' ') --end;
    // Steps over the newline too, or it would add an empty line.
    if (next == hard) ++next;
    return {begin, end};
}

}  // namespace

TextLayoutResult LayoutText(std::string_view text, const FontMetrics& font, const TextBox& box, int column, int row,
                            bool wrap, std::vector<PlacedGlyph>& out) {
    TextLayoutResult r;
    const float lh = font.LineHeight();
    // First pass: count lines and the widest, to place the block vertically.
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t next = 0;
        const Line l = NextLine(text, pos, font, box.width, wrap, next);
        const float w = LineWidth(text, l.begin, l.end, font);
        if (w > r.width) r.width = w;
        ++r.lines;
        pos = next;
    }
    // The loop runs once even for empty text.
    if (text.empty()) r.lines = 0;
    r.height = static_cast<float>(r.lines) * lh;
    float y = box.y;
    if (row == 1) y = box.y + (box.height - r.height) * 0.5f;
    if (row == 2) y = box.y + box.height - r.height;
    pos = 0;
    for (int n = 0; n < r.lines; ++n) {
        std::size_t next = 0;
        const Line l = NextLine(text, pos, font, box.width, wrap, next);
        const float w = LineWidth(text, l.begin, l.end, font);
        float x = box.x;
        if (column == 1) x = box.x + (box.width - w) * 0.5f;
        if (column == 2) x = box.x + box.width - w;
        uint32_t prev = 0;
        for (std::size_t i = l.begin; i < l.end;) {
            const uint32_t cp = NextCodepoint(text, i);
            if (prev) x += font.Kerning(prev, cp);
            if (cp != ' ' && cp != '\t' && cp != '\r') out.push_back({cp, x, y});
            x += font.Advance(cp);
            prev = cp;
        }
        y += lh;
        pos = next;
    }
    return r;
}

}  // namespace sb
