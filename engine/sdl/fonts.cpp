#include "engine/sdl/fonts.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/engine/core.h"

namespace sb {

// The rasteriser's working memory (outline points, edges, scanlines): one block made with the
// library, handed out from the start again for every glyph; a glyph that needs more than the
// block takes the rest from the system.
struct FontScratch {
    static constexpr std::size_t kSize = 256 * 1024;
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    // Left uninitialised, so that only the pages the largest glyph so far needed are ever touched.
    std::unique_ptr<unsigned char, Free> block{static_cast<unsigned char*>(std::malloc(kSize))};
    std::size_t used = 0;
};

namespace {

void* ScratchAlloc(std::size_t n, void* user) {
    auto* s = static_cast<FontScratch*>(user);
    n = (n + 15) & ~std::size_t{15};
    if (s && s->block && n <= FontScratch::kSize - s->used) {
        void* p = s->block.get() + s->used;
        s->used += n;
        return p;
    }
    return std::malloc(n);
}

void ScratchFree(void* p, void* user) {
    const auto* s = static_cast<const FontScratch*>(user);
    const auto* c = static_cast<const unsigned char*>(p);
    if (s && c >= s->block.get() && c < s->block.get() + FontScratch::kSize) return;
    std::free(p);
}

}  // namespace
}  // namespace sb

// stb_truetype compiled here, private to this file, with its memory from the scratch above.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_malloc(x, u) ::sb::ScratchAlloc(x, u)
#define STBTT_free(x, u) ::sb::ScratchFree(x, u)
#include <stb/stb_truetype.h>

namespace sb {

struct FontFile {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    bool mapped = false;
    std::unique_ptr<unsigned char[]> owned;  // where the file could not be mapped
    stbtt_fontinfo info{};
    int unitsPerEm = 0, ascender = 0, descender = 0, lineGap = 0;
    bool kernTable = false;
    // Glyph indices and advances (font units) of the first 128 code points (-1: not looked up
    // yet), and kerning between them (kUnknown: not looked up yet): text is laid out every frame,
    // at every size. Beside them the first few other code points asked for (icons, a dash); any
    // beyond are looked up each time.
    static constexpr int16_t kUnknown = INT16_MIN;
    static constexpr int kOther = 24;
    int asciiGlyph[128];
    int asciiAdvance[128];
    int16_t asciiKern[128 * 128];
    uint32_t otherCode[kOther];
    int otherAdvance[kOther];
    int otherCount = 0;

    FontFile() {
        std::fill_n(asciiGlyph, 128, -1);
        std::fill_n(asciiAdvance, 128, -1);
        std::fill_n(asciiKern, 128 * 128, kUnknown);
    }
    ~FontFile() {
        if (mapped) ::munmap(const_cast<unsigned char*>(data), size);
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    int Glyph(uint32_t cp) {
        if (cp >= 128) return stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        if (asciiGlyph[cp] < 0) asciiGlyph[cp] = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        return asciiGlyph[cp];
    }

    int AdvanceUnits(uint32_t cp) {
        if (cp < 128 && asciiAdvance[cp] >= 0) return asciiAdvance[cp];
        if (cp >= 128)
            for (int i = 0; i < otherCount; ++i)
                if (otherCode[i] == cp) return otherAdvance[i];
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, Glyph(cp), &advance, &bearing);
        advance = std::max(0, advance);
        if (cp < 128) {
            asciiAdvance[cp] = advance;
        } else if (otherCount < kOther) {
            otherCode[otherCount] = cp;
            otherAdvance[otherCount++] = advance;
        }
        return advance;
    }

    // Kerning between two glyphs in font units, from the face's kern table. The pair adjustments
    // of a GPOS table are left out: the display face has only those, and its titles and numbers
    // keep the spacing they were laid out with.
    int KernUnits(int left, int right) const {
        return kernTable ? stbtt__GetGlyphKernInfoAdvance(&info, left, right) : 0;
    }

    int Kern(uint32_t l, uint32_t r) {
        if (l >= 128 || r >= 128) return KernUnits(Glyph(l), Glyph(r));
        int16_t& k = asciiKern[l * 128 + r];
        if (k == kUnknown) k = static_cast<int16_t>(std::clamp(KernUnits(Glyph(l), Glyph(r)), -32767, 32767));
        return k;
    }
};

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

// FreeType's fixed-point arithmetic, so that sizes round as they always did: a 16.16 scale from
// font units to 26.6 pixels, products rounded to nearest, then whole pixels.
int64_t MulFix(int64_t a, int64_t b) {
    const bool negative = (a < 0) != (b < 0);
    const int64_t c = (std::abs(a) * std::abs(b) + 0x8000) >> 16;
    return negative ? -c : c;
}
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    const bool negative = (a < 0) != (b < 0);
    const int64_t r = (std::abs(a) * std::abs(b) + c / 2) / c;
    return negative ? -r : r;
}
int Ceil26(int64_t v) { return static_cast<int>((v + 63) >> 6); }
int Round26(int64_t v) { return static_cast<int>((v + 32) >> 6); }

uint32_t Be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Maps (or reads) a font file and checks that its table directory lies inside it, so that a
// truncated file or one that is no font is refused here instead of read past its end.
std::unique_ptr<FontFile> LoadFontFile(const std::string& path, FontScratch* scratch, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return nullptr;
    }
    auto f = std::make_unique<FontFile>();
    f->size = static_cast<std::size_t>(st.st_size);
    if (f->size < 16) {
        ::close(fd);
        why = "too short for a font";
        return nullptr;
    }
    void* m = ::mmap(nullptr, f->size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m != MAP_FAILED) {
        f->data = static_cast<const unsigned char*>(m);
        f->mapped = true;
    } else {
        f->owned = std::make_unique<unsigned char[]>(f->size);
        std::size_t got = 0;
        while (got < f->size) {
            const ssize_t r = ::read(fd, f->owned.get() + got, f->size - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        f->data = f->owned.get();
        if (got != f->size) {
            ::close(fd);
            why = "cannot be read";
            return nullptr;
        }
    }
    ::close(fd);
    const int offset = stbtt_GetFontOffsetForIndex(f->data, 0);
    if (offset < 0 || static_cast<std::size_t>(offset) + 12 > f->size) {
        why = "not a font file";
        return nullptr;
    }
    const unsigned char* dir = f->data + offset;
    const std::size_t tables = (std::size_t{dir[4]} << 8) | dir[5];
    if (static_cast<std::size_t>(offset) + 12 + 16 * tables > f->size) {
        why = "truncated table directory";
        return nullptr;
    }
    for (std::size_t i = 0; i < tables; ++i) {
        const unsigned char* rec = dir + 12 + 16 * i;
        if (uint64_t{Be32(rec + 8)} + Be32(rec + 12) > f->size) {
            why = "truncated (a table reaches past the end of the file)";
            return nullptr;
        }
    }
    if (!stbtt_InitFont(&f->info, f->data, offset)) {
        why = "tables missing or unreadable";
        return nullptr;
    }
    f->info.userdata = scratch;
    f->unitsPerEm = (f->data[f->info.head + 18] << 8) | f->data[f->info.head + 19];
    if (f->unitsPerEm <= 0) {
        why = "no units per em";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&f->info, &f->ascender, &f->descender, &f->lineGap);
    f->kernTable = f->info.kern != 0;
    return f;
}

}  // namespace

void Font::Reset(FontFile* file, FontFace face, int pixels) {
    file_ = file;
    face_ = face;
    pixels_ = pixels;
    if (!file) {
        scale_ = 0;
        rasterScale_ = lineSkip_ = ascent_ = 0;
        ascentPixels_ = 0;
        return;
    }
    scale_ = ((static_cast<int64_t>(pixels) << 22) + file->unitsPerEm / 2) / file->unitsPerEm;
    rasterScale_ = static_cast<float>(static_cast<double>(scale_) / (1 << 22));
    ascentPixels_ = Ceil26(MulFix(file->ascender, scale_));
    ascent_ = static_cast<float>(ascentPixels_);
    lineSkip_ = static_cast<float>(Ceil26(MulFix(file->ascender - file->descender + file->lineGap, scale_)));
}

float Font::Advance(uint32_t cp) const {
    return file_ ? static_cast<float>(Round26(MulFix(file_->AdvanceUnits(cp), scale_))) : 0;
}

float Font::Kerning(uint32_t left, uint32_t right) const {
    if (!file_) return 0;
    const int units = file_->Kern(left, right);
    if (units == 0) return 0;
    int64_t k = MulFix(units, scale_);
    // Small sizes kern less, so that a pair never closes up to touching.
    if (pixels_ < 25) k = MulDiv(k, pixels_, 25);
    return static_cast<float>(Round26(k));
}

GlyphBox Font::Measure(uint32_t cp) const {
    GlyphBox b;
    if (!file_) return b;
    b.glyph = file_->Glyph(cp);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&file_->info, b.glyph, rasterScale_, rasterScale_, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return b;
    b.inkWidth = x1 - x0;
    b.inkHeight = y1 - y0;
    b.inkX = std::max(0, x0);
    b.inkY = std::max(0, ascentPixels_ + y0);
    b.width = b.inkX + b.inkWidth;
    b.height = b.inkY + b.inkHeight;
    return b;
}

void Font::Rasterize(const GlyphBox& box, uint8_t* out, int stride) const {
    if (!file_ || box.inkWidth <= 0 || box.inkHeight <= 0) return;
    if (auto* s = static_cast<FontScratch*>(file_->info.userdata)) s->used = 0;
    stbtt_MakeGlyphBitmap(&file_->info, out, box.inkWidth, box.inkHeight, stride, rasterScale_, rasterScale_,
                          box.glyph);
}

FontLibrary::FontLibrary()
    : scratch_(std::make_unique<FontScratch>()),
      slots_(std::make_unique<Font[]>(kMaxOpen)),
      lastUse_(std::make_unique<uint64_t[]>(kMaxOpen)),
      slotOf_(std::make_unique<int16_t[]>(3 * kSizes)) {
    std::fill_n(slotOf_.get(), 3 * kSizes, static_cast<int16_t>(-1));
}

FontLibrary::~FontLibrary() = default;

void FontLibrary::Open() {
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
        std::string found[2];  // the first installed candidate and the next one
        int n = 0;
        for (std::size_t i = 0; i < f.n && n < 2; ++i)
            if (FileExists(f.candidates[i])) found[n++] = f.candidates[i];
        if (n == 0) Log::Warning(std::string("Font missing, its text is not drawn: ") + f.what);
        UsePath(f.face, std::move(found[0]), std::move(found[1]));
    }
}

void FontLibrary::UsePath(FontFace face, std::string path, std::string fallback) {
    for (int s = 0; s < used_; ++s)
        if (!slots_[s].empty() && slots_[s].face() == face) {
            slotOf_[static_cast<int>(face) * kSizes + (slots_[s].pixels() - kMinPixels)] = -1;
            slots_[s].Reset(nullptr, face, 0);
            lastUse_[s] = 0;
        }
    files_[static_cast<int>(face)].reset();
    paths_[static_cast<int>(face)] = std::move(path);
    fallbacks_[static_cast<int>(face)] = std::move(fallback);
}

FontFile* FontLibrary::File(FontFace face) {
    const int i = static_cast<int>(face);
    while (!files_[i] && !paths_[i].empty()) {
        std::string why;
        files_[i] = LoadFontFile(paths_[i], scratch_.get(), why);
        if (!files_[i]) {
            const std::string& next = fallbacks_[i];
            Log::Error("Cannot open font " + paths_[i] + ": " + why +
                       (next.empty() ? std::string("; its text is not drawn") : "; using " + next + " instead"));
            paths_[i] = std::move(fallbacks_[i]);
            fallbacks_[i].clear();
        }
    }
    return files_[i].get();
}

Font* FontLibrary::Get(FontFace face, int pixels) {
    pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
    const int key = static_cast<int>(face) * kSizes + (pixels - kMinPixels);
    if (const int s = slotOf_[key]; s >= 0) {
        lastUse_[s] = ++tick_;
        return &slots_[s];
    }
    FontFile* file = File(face);
    if (!file) return nullptr;
    int s = used_;
    if (used_ < kMaxOpen) {
        ++used_;
    } else {  // full: close the pair asked for least recently
        s = static_cast<int>(std::min_element(lastUse_.get(), lastUse_.get() + kMaxOpen) - lastUse_.get());
        const Font& old = slots_[s];
        if (!old.empty()) slotOf_[static_cast<int>(old.face()) * kSizes + (old.pixels() - kMinPixels)] = -1;
    }
    slots_[s].Reset(file, face, pixels);
    ++opened_;
    slotOf_[key] = static_cast<int16_t>(s);
    lastUse_[s] = ++tick_;
    return &slots_[s];
}

}  // namespace sb
