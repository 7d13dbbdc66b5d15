// Text layout from font metrics: UTF-8 decoding, line breaks, wrapping and nine-way alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text_layout.h"

namespace {

using sb::LayoutText;
using sb::PlacedGlyph;

// Every glyph 10 wide, "W" 20; lines 20 apart; kerning pulls "AV" together by 3.
class FixedFont final : public sb::FontMetrics {
public:
    float Advance(uint32_t cp) const override { return cp == 'W' ? 20.0f : 10.0f; }
    float Kerning(uint32_t a, uint32_t b) const override { return a == 'A' && b == 'V' ? -3.0f : 0.0f; }
    float LineHeight() const override { return 20; }
    float Ascent() const override { return 16; }
};

std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < s.size();) out.push_back(sb::NextCodepoint(s, i));
    return out;
}

TEST(TextLayout, DecodesUtf8AndReplacesMalformedBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codepoints;
    };
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xc3\xa9", {0xe9}},             // é
        {"\xef\x81\x8b", {0xf04b}},       // an icon-font code point
        {"\xf0\x9f\x98\x80", {0x1f600}},  // four bytes
        {"\xff"
         "A",
         {0xfffd, 'A'}},     // not a lead byte
        {"\xc3", {0xfffd}},  // cut short at the end
        {"\xe2\x82"
         "A",
         {0xfffd, 0xfffd, 'A'}},                     // cut short before the next character
        {"\xc0\xaf", {0xfffd, 0xfffd}},              // overlong '/'
        {"\xed\xa0\x80", {0xfffd, 0xfffd, 0xfffd}},  // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.codepoints) << c.text;
}

TEST(TextLayout, AlignsLinesInTheBox) {
    const FixedFont font;
    std::vector<PlacedGlyph> g;
    struct Case {
        int column, row;
        float firstX, firstY;
    };
    // "ab" is 20 wide and 20 high in a 100 x 60 box at (10, 5).
    const Case cases[] = {{0, 0, 10, 5}, {1, 0, 50, 5}, {2, 0, 90, 5}, {0, 1, 10, 25}, {1, 1, 50, 25}, {2, 2, 90, 45}};
    for (const Case& c : cases) {
        g.clear();
        const auto r = LayoutText("ab", font, {10, 5, 100, 60}, c.column, c.row, true, g);
        ASSERT_EQ(g.size(), 2u);
        EXPECT_FLOAT_EQ(g[0].x, c.firstX) << c.column << "," << c.row;
        EXPECT_FLOAT_EQ(g[0].y, c.firstY) << c.column << "," << c.row;
        EXPECT_FLOAT_EQ(g[1].x, c.firstX + 10);
        EXPECT_FLOAT_EQ(r.width, 20);
        EXPECT_EQ(r.lines, 1);
    }
    // Centred lines of different widths each centre on their own; the block centres as a whole.
    g.clear();
    const auto r = LayoutText("WW\nb", font, {0, 0, 100, 100}, 1, 1, false, g);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_FLOAT_EQ(g[0].x, 30);
    EXPECT_FLOAT_EQ(g[0].y, 30);
    EXPECT_FLOAT_EQ(g[2].x, 45);
    EXPECT_FLOAT_EQ(g[2].y, 50);
    EXPECT_EQ(r.lines, 2);
    EXPECT_FLOAT_EQ(r.width, 40);
    EXPECT_FLOAT_EQ(r.height, 40);
}

TEST(TextLayout, WrapsAtSpacesAndKeepsLongWordsWhole) {
    const FixedFont font;
    std::vector<PlacedGlyph> g;
    struct Case {
        const char* text;
        float width;
        bool wrap;
        int lines;
        float widest;
    };
    const Case cases[] = {
        {"aa bb cc", 55, true, 2, 50},                             // "aa bb" fits 50, "cc" goes down
        {"aa bb cc", 55, false, 1, 80},                            // no wrapping: one line overflows
        {"aa bb cc", 20, true, 3, 20},                             // one word a line
        {"abcdefgh", 30, true, 1, 80},                             // a word wider than the box stays whole
        {"aa   bb", 30, true, 2, 20},                              // the break eats its spaces
        {"aa\n\nbb", 100, true, 3, 20},                            // an empty line between
        {"aa\n", 100, true, 2, 20},                                // a trailing newline opens an empty line
        {"", 100, true, 0, 0},          {"AV", 100, true, 1, 17},  // kerning
    };
    for (const Case& c : cases) {
        g.clear();
        const auto r = LayoutText(c.text, font, {0, 0, c.width, 200}, 0, 0, c.wrap, g);
        EXPECT_EQ(r.lines, c.lines) << c.text << " in " << c.width;
        EXPECT_FLOAT_EQ(r.width, c.widest) << c.text << " in " << c.width;
        for (const PlacedGlyph& p : g) EXPECT_NE(p.codepoint, static_cast<uint32_t>(' ')) << "spaces draw nothing";
    }
    // Where the wrapped words land.
    g.clear();
    LayoutText("aa bb cc", font, {0, 0, 55, 200}, 0, 0, true, g);
    ASSERT_EQ(g.size(), 6u);
    EXPECT_FLOAT_EQ(g[2].x, 30);
    EXPECT_FLOAT_EQ(g[2].y, 0);
    EXPECT_FLOAT_EQ(g[4].x, 0);
    EXPECT_FLOAT_EQ(g[4].y, 20);
}

}  // namespace
