// The font library on Debian's font files: metrics rounded as text has always been laid out with
// them, glyph boxes that hold the whole glyph, and files that are no font refused cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/core.h"
#include "tests/temp_dir.h"
#if SB_HAVE_DESKTOP
#include "engine/sdl/fonts.h"
#endif

namespace {

#if SB_HAVE_DESKTOP

using sb::Font;
using sb::FontFace;
using sb::FontLibrary;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool Exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// Values FreeType gives these faces with light hinting, which the layout of every screen was made
// with: ascent and line height rounded up, advances to the nearest pixel, kern-table kerning
// rounded (and scaled down below 25 pixels).
TEST(Fonts, MetricsRoundAsTheLayoutExpects) {
    struct Case {
        FontFace face;
        const char* path;
        int pixels;
        uint32_t left, right;
        float ascent, lineHeight, advanceLeft, advanceRight, kerning;
    };
    const Case cases[] = {
        {FontFace::Body, kDejaVu, 20, 'A', 'V', 19, 24, 14, 14, -1},
        {FontFace::Body, kDejaVu, 13, 'T', 'o', 13, 16, 8, 8, -1},
        {FontFace::Body, kDejaVu, 64, 'A', 'V', 60, 75, 44, 44, -4},
        {FontFace::Display, "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf", 48, 'A', 'V', 34, 45, 32,
         32, 0},
        {FontFace::Icon, "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf", 44, 0xf219, 0xf04b, 38, 44,
         50, 35, 0},
    };
    for (const Case& c : cases) {
        if (!Exists(c.path)) {
            ADD_FAILURE() << c.path << " missing: run tools/setup-deps.sh";
            continue;
        }
        FontLibrary fonts;
        fonts.UsePath(c.face, c.path);
        Font* f = fonts.Get(c.face, c.pixels);
        ASSERT_NE(f, nullptr) << c.path;
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.pixels));
        EXPECT_EQ(f->Ascent(), c.ascent);
        EXPECT_EQ(f->LineHeight(), c.lineHeight);
        EXPECT_EQ(f->Advance(c.left), c.advanceLeft);
        EXPECT_EQ(f->Advance(c.right), c.advanceRight);
        EXPECT_EQ(f->Kerning(c.left, c.right), c.kerning);
        EXPECT_EQ(f->Kerning(c.left, c.right), c.kerning) << "asked again, from the cache";
    }
}

// Rasterises a glyph into a buffer of its box with a border and returns it (row-major, box + 2).
std::vector<uint8_t> Render(const Font& f, const sb::GlyphBox& b) {
    const int w = b.width + 2;
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * (b.height + 2), 0);
    f.Rasterize(b, px.data() + static_cast<std::size_t>(1 + b.inkY) * w + 1 + b.inkX, w);
    return px;
}

// A glyph that reaches left of the pen ('J' at 40 pixels starts 3 pixels left of it) starts at the
// box's edge instead, whole; the display face's outlines (CFF) rasterise too; a space has no box.
TEST(Fonts, GlyphBoxesHoldTheWholeGlyph) {
    FontLibrary fonts;
    fonts.Open();
    for (const FontFace face : {FontFace::Body, FontFace::Display}) {
        Font* f = fonts.Get(face, 40);
        ASSERT_NE(f, nullptr) << fonts.path(face);
        for (const uint32_t cp : {uint32_t{'J'}, uint32_t{'g'}, uint32_t{'W'}}) {
            const sb::GlyphBox b = f->Measure(cp);
            SCOPED_TRACE(fonts.path(face) + " glyph " + std::to_string(cp));
            ASSERT_GT(b.inkWidth, 0);
            EXPECT_GE(b.inkX, 0);
            EXPECT_GE(b.inkY, 0);
            EXPECT_EQ(b.width, b.inkX + b.inkWidth);
            EXPECT_EQ(b.height, b.inkY + b.inkHeight);
            EXPECT_LE(b.inkY + b.inkHeight, f->LineHeight() + 2) << "below the line";
            const std::vector<uint8_t> px = Render(*f, b);
            const int w = b.width + 2;
            bool left = false, right = false, top = false, bottom = false, border = false;
            for (int y = 0; y < b.height + 2; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool on = px[static_cast<std::size_t>(y) * w + x] > 0;
                    border |= on && (x == 0 || y == 0 || x == w - 1 || y == b.height + 1);
                    left |= on && x == 1 + b.inkX;
                    right |= on && x == b.inkX + b.inkWidth;
                    top |= on && y == 1 + b.inkY;
                    bottom |= on && y == b.inkY + b.inkHeight;
                }
            EXPECT_FALSE(border) << "drawn outside its box";
            EXPECT_TRUE(left && right && top && bottom) << "the ink does not fill its box";
        }
    }
    const Font* body = fonts.Get(FontFace::Body, 40);
    const sb::GlyphBox j = body->Measure('J');
    EXPECT_EQ(j.inkX, 0) << "a negative bearing starts at the box's edge";
    EXPECT_EQ(fonts.Get(FontFace::Body, 40)->Measure(' ').width, 0);
}

// Sizes of one face share its file; past kMaxOpen sizes the least recently used one is closed.
TEST(Fonts, SizesOpenOnDemandAndTheOldestClose) {
    FontLibrary fonts;
    fonts.UsePath(FontFace::Body, kDejaVu);
    for (int px = 4; px < 4 + FontLibrary::kMaxOpen; ++px) ASSERT_NE(fonts.Get(FontFace::Body, px), nullptr);
    EXPECT_EQ(fonts.openCount(), FontLibrary::kMaxOpen);
    fonts.Get(FontFace::Body, 4);  // now the most recent; 5 is the oldest
    Font* big = fonts.Get(FontFace::Body, 400);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->pixels(), 400);
    EXPECT_EQ(fonts.opened(), FontLibrary::kMaxOpen + 1);
    fonts.Get(FontFace::Body, 4);
    EXPECT_EQ(fonts.opened(), FontLibrary::kMaxOpen + 1) << "4 stayed open";
    fonts.Get(FontFace::Body, 5);
    EXPECT_EQ(fonts.opened(), FontLibrary::kMaxOpen + 2) << "5 was closed and opens again";
    EXPECT_EQ(fonts.Get(FontFace::Body, 9999)->pixels(), FontLibrary::kMaxPixels);
}

// A file that is no font, a truncated font, an empty file or a folder: no font, one error line
// naming the file, and the face stays off (no second attempt, no crash).
TEST(Fonts, FilesThatAreNoFontAreRefused) {
    const std::string dir = sb::test::TempDir("sb-fonts-");
    std::ifstream in(kDejaVu, std::ios::binary);
    const std::vector<char> real((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(real.size(), 100000u);
    struct Case {
        const char* name;
        std::size_t bytes;  // of the real font; ~0: a text file instead
    };
    const Case cases[] = {{"text.ttf", ~std::size_t{0}},
                          {"empty.ttf", 0},
                          {"header.ttf", 12},
                          {"directory.ttf", 200},
                          {"half.ttf", real.size() / 2}};
    std::vector<std::string> errors;
    sb::Log::SetSink([&](sb::Log::Level level, std::string_view line) {
        if (level == sb::Log::Level::Error) errors.emplace_back(line);
    });
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        std::ofstream out(path, std::ios::binary);
        if (c.bytes == ~std::size_t{0})
            out << "this is not a font, only a few words of text in a file named like one\n";
        else
            out.write(real.data(), static_cast<std::streamsize>(c.bytes));
        out.close();
        errors.clear();
        FontLibrary fonts;
        fonts.UsePath(FontFace::Body, path);
        EXPECT_EQ(fonts.Get(FontFace::Body, 20), nullptr) << c.name;
        EXPECT_EQ(fonts.Get(FontFace::Body, 24), nullptr) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_NE(errors[0].find("Cannot open font " + path), std::string::npos) << errors[0];
        EXPECT_TRUE(fonts.path(FontFace::Body).empty());
        std::remove(path.c_str());
    }
    {
        errors.clear();
        FontLibrary fonts;
        fonts.UsePath(FontFace::Icon, dir);
        EXPECT_EQ(fonts.Get(FontFace::Icon, 20), nullptr);
        EXPECT_EQ(errors.size(), 1u) << "a folder";
    }
    {  // with a fallback: the face is read from it, and the error line says so
        const std::string bad = dir + "/bad.otf";
        std::ofstream(bad) << "not a font";
        errors.clear();
        FontLibrary fonts;
        fonts.UsePath(FontFace::Display, bad, kDejaVu);
        Font* f = fonts.Get(FontFace::Display, 20);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->LineHeight(), 24);
        EXPECT_EQ(fonts.path(FontFace::Display), kDejaVu);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("using ") + kDejaVu + " instead"), std::string::npos) << errors[0];
        std::remove(bad.c_str());
    }
    sb::Log::SetSink(nullptr);
    ::rmdir(dir.c_str());
}

#endif

}  // namespace
