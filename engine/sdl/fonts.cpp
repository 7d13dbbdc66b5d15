#include "engine/sdl/fonts.h"

#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/engine/core.h"

namespace sb {

namespace {

bool FileExists(const char* p) {
    struct stat st {};
    return ::stat(p, &st) == 0 && S_ISREG(st.st_mode);
}

// Debian's font packages: fonts-dejavu-core, fonts-league-spartan and fonts-font-awesome. The
// display face falls back to DejaVu's bold where League Spartan is not installed.
const char* const kBody[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
const char* const kDisplay[] = {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
const char* const kIcon[] = {"/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf",
                             "/usr/share/fonts/opentype/font-awesome/FontAwesome.otf"};

}  // namespace

void SdlFont::Reset(TTF_Font* font, FontFace face, int pixels) {
    if (font_) TTF_CloseFont(font_);
    font_ = font;
    face_ = face;
    pixels_ = pixels;
    lineSkip_ = font ? static_cast<float>(TTF_FontLineSkip(font)) : 0;
    ascent_ = font ? static_cast<float>(TTF_FontAscent(font)) : 0;
    for (float& a : ascii_) a = -1;
    otherCount_ = 0;
}

SdlFont::~SdlFont() {
    if (font_) TTF_CloseFont(font_);
}

float SdlFont::Advance(uint32_t cp) const {
    if (cp < 128 && ascii_[cp] >= 0) return ascii_[cp];
    if (cp >= 128)
        for (int i = 0; i < otherCount_; ++i)
            if (otherCode_[i] == cp) return otherAdvance_[i];
    int minx, maxx, miny, maxy, adv = 0;
    const float a = TTF_GlyphMetrics32(font_, cp, &minx, &maxx, &miny, &maxy, &adv) == 0 ? static_cast<float>(adv) : 0;
    if (cp < 128) {
        ascii_[cp] = a;
    } else if (otherCount_ < kOther) {
        otherCode_[otherCount_] = cp;
        otherAdvance_[otherCount_++] = a;
    }
    return a;
}

float SdlFont::Kerning(uint32_t left, uint32_t right) const {
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font_, left, right));
}

FontLibrary::FontLibrary()
    : slots_(std::make_unique<SdlFont[]>(kMaxOpen)),
      lastUse_(std::make_unique<uint64_t[]>(kMaxOpen)),
      slotOf_(std::make_unique<int16_t[]>(3 * kSizes)) {
    std::fill_n(slotOf_.get(), 3 * kSizes, static_cast<int16_t>(-1));
}

FontLibrary::~FontLibrary() {
    slots_.reset();  // closes the fonts before the library stops
    if (started_) TTF_Quit();
}

bool FontLibrary::Open() {
    if (!started_) {
        if (TTF_Init() != 0) {
            Log::Error(std::string("Text is not drawn: SDL_ttf does not start: ") + TTF_GetError());
            return false;
        }
        started_ = true;
    }
    struct Face {
        FontFace face;
        const char* const* candidates;
        std::size_t n;
        const char* what;
    };
    const Face faces[] = {
        {FontFace::Body, kBody, std::size(kBody), "body (fonts-dejavu-core)"},
        {FontFace::Display, kDisplay, std::size(kDisplay), "display (fonts-league-spartan or fonts-dejavu-core)"},
        {FontFace::Icon, kIcon, std::size(kIcon), "icon (fonts-font-awesome)"}};
    for (const Face& f : faces) {
        std::string& p = paths_[static_cast<int>(f.face)];
        p.clear();
        for (std::size_t i = 0; i < f.n && p.empty(); ++i)
            if (FileExists(f.candidates[i])) p = f.candidates[i];
        if (p.empty()) Log::Warning(std::string("Font missing, its text is not drawn: ") + f.what);
    }
    return true;
}

SdlFont* FontLibrary::Get(FontFace face, int pixels) {
    if (!started_) return nullptr;
    pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
    const int key = static_cast<int>(face) * kSizes + (pixels - kMinPixels);
    if (const int s = slotOf_[key]; s >= 0) {
        lastUse_[s] = ++tick_;
        return &slots_[s];
    }
    const std::string& p = paths_[static_cast<int>(face)];
    if (p.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFont(p.c_str(), pixels);
    if (!f) {
        Log::Error("Cannot open font " + p + ": " + TTF_GetError());
        paths_[static_cast<int>(face)].clear();
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    int s = used_;
    if (used_ < kMaxOpen) {
        ++used_;
    } else {  // full: close the pair asked for least recently
        s = static_cast<int>(std::min_element(lastUse_.get(), lastUse_.get() + kMaxOpen) - lastUse_.get());
        const SdlFont& old = slots_[s];
        slotOf_[static_cast<int>(old.face()) * kSizes + (old.pixels() - kMinPixels)] = -1;
    }
    slots_[s].Reset(f, face, pixels);
    ++opened_;
    slotOf_[key] = static_cast<int16_t>(s);
    lastUse_[s] = ++tick_;
    return &slots_[s];
}

}  // namespace sb
