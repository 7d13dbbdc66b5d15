#include "engine/sdl/ui_renderer.h"

#include <algorithm>
#include <cmath>

namespace sb {

namespace {

// What is constant over a quad (its half size, corner radius and drawing mode) is passed flat: a
// software rasterizer then interpolates only the position in the box, the texture coordinates and
// the colour.
//
// Opaque rectangles with square corners on whole pixels (a banner's strip, a panel) are solid
// quads: a flat colour, written without blending, which the rasterizer fills fastest and which
// saves it shading what they cover.
//
// Two sets of programs draw the same pixels. The combined program does every mode in one: it
// fetches the texture once and picks per mode without branching, so the first frames (the loading
// screen's first of all) compile and link one program only. Once a frame has been shown, one small
// program per mode is made, one per frame: rounded boxes (the outline's distance, no texture),
// glyphs (the coverage fetch only), solid quads (the colour only) and images (the colour fetch
// only), so that no pixel pays for another mode's work. Until a mode's program exists, its quads go through the
// combined one.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aRect;
layout(location = 4) in vec2 aShape;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vBox;
void main() {
    vUV = aUV;
    vColor = aColor;
    vLocal = aRect.xy;
    vBox = vec4(aRect.zw, aShape);
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// vBox: half width, half height, corner radius, mode (0 image, 1 rounded box, 2 text coverage).
const char* kFragment = R"(
in vec2 vUV;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vBox;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUV);
    // Rounded box: distance to the outline, anti-aliased over one pixel.
    vec2 q = abs(vLocal) - vBox.xy + vec2(vBox.z);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vBox.z;
    float box = clamp(0.5 - d, 0.0, 1.0);
    float image = step(vBox.w, 0.5);
    float text = step(1.5, vBox.w);
    vec4 c = vColor * mix(vec4(1.0), t, image);
    c.a *= mix(1.0, box, (1.0 - image) * (1.0 - text)) * mix(1.0, t.r, text);
    if (c.a <= 0.0) discard;
    fragColor = c;
}
)";

// One mode each, chosen by a define (BOX, GLYPH, SOLID or IMAGE); the same vertices as the
// combined program, of which each reads only what its mode needs.
const char* kModeVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec4 vColor;
#if defined(BOX)
layout(location = 3) in vec4 aRect;
layout(location = 4) in vec2 aShape;
out vec2 vLocal;
flat out vec3 vBox;
#elif !defined(SOLID)
layout(location = 1) in vec2 aUV;
out vec2 vUV;
#endif
void main() {
    vColor = aColor;
#if defined(BOX)
    vLocal = aRect.xy;
    vBox = vec3(aRect.zw, aShape.x);
#elif !defined(SOLID)
    vUV = aUV;
#endif
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// vBox: half width, half height, corner radius.
const char* kModeFragment = R"(
in vec4 vColor;
#if defined(BOX)
in vec2 vLocal;
flat in vec3 vBox;
#elif !defined(SOLID)
in vec2 vUV;
uniform sampler2D uTex;
#endif
out vec4 fragColor;
void main() {
#ifdef SOLID
    fragColor = vColor;
#else
    vec4 c = vColor;
#if defined(BOX)
    // Distance to the outline, anti-aliased over one pixel.
    vec2 q = abs(vLocal) - vBox.xy + vec2(vBox.z);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vBox.z;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
#elif defined(GLYPH)
    c.a *= texture(uTex, vUV).r;
#else
    c *= texture(uTex, vUV);
#endif
    if (c.a <= 0.0) discard;
    fragColor = c;
#endif
}
)";

// The define and name of each mode's program, by `UiRenderer::Mode`, and the order they are made
// in after the first frame (what most screens draw most of first).
const char* const kModeDefines[] = {"#define IMAGE\n", "#define BOX\n", "#define GLYPH\n", "#define SOLID\n"};
const char* const kModeNames[] = {"ui image", "ui box", "ui glyph", "ui solid"};
constexpr int kLinkOrder[] = {1, 2, 3, 0};

// True when a rectangle's edges lie on whole pixels.
bool OnWholePixels(const UiRect& r) {
    return r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
           r.height == std::floor(r.height);
}

int Column(int align) { return align % 3; }
int Row(int align) { return align / 3; }

FontFace FaceOf(UiFont f) {
    switch (f) {
        case UiFont::Display:
            return FontFace::Display;
        case UiFont::Icon:
            return FontFace::Icon;
        default:
            return FontFace::Body;
    }
}

}  // namespace

TextureCache::~TextureCache() {
    for (auto& [t, e] : entries_) glDeleteTextures(1, &e.id);
}

GLuint TextureCache::Get(const Texture2D& t) {
    auto it = entries_.find(&t);
    if (it == entries_.end()) {
        Entry e{0, t.version() + 1, frame_};
        glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        gl::SetClampedSampling(GL_LINEAR);
        it = entries_.emplace(&t, e).first;
    }
    Entry& e = it->second;
    e.lastUsed = frame_;
    if (e.version != t.version()) {
        e.version = t.version();
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        const bool rgb = t.format() == TextureFormat::RGB24;
        const std::size_t need = static_cast<std::size_t>(t.width()) * t.height() * t.bytesPerPixel();
        if (t.width() > 0 && t.height() > 0 && t.pixels().size() >= need) {
            glTexImage2D(GL_TEXTURE_2D, 0, rgb ? GL_RGB8 : GL_RGBA8, t.width(), t.height(), 0, rgb ? GL_RGB : GL_RGBA,
                         GL_UNSIGNED_BYTE, t.pixels().data());
            if (t.mipChain()) glGenerateMipmap(GL_TEXTURE_2D);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.mipChain() ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    return e.id;
}

void TextureCache::EndFrame() {
    ++frame_;
    if (frame_ % 120 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > 240) {
            glDeleteTextures(1, &it->second.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

UiRenderer::~UiRenderer() {
    if (all_.id) glDeleteProgram(all_.id);
    for (const Program& p : modes_)
        if (p.id) glDeleteProgram(p.id);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (white_) glDeleteTextures(1, &white_);
    if (nearest_) glDeleteSamplers(1, &nearest_);
}

bool UiRenderer::Init(FontLibrary& fonts, GlyphAtlas& atlas, TextureCache& textures) {
    fonts_ = &fonts;
    atlas_ = &atlas;
    textures_ = &textures;
    if (!Link(all_, "ui", kVertex, kFragment, "")) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, lx)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, radius)));
    glBindVertexArray(0);
    white_ = gl::MakeWhiteTexture();
    // Glyphs are drawn a texel to a pixel with texel centres on pixel centres, where the nearest
    // texel is what the linear filter gives, for a single fetch instead of four.
    glGenSamplers(1, &nearest_);
    glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    vertices_.reserve(6 * 4096);
    glyphs_.reserve(1024);
    return true;
}

bool UiRenderer::Link(Program& p, const char* name, const char* vertex, const char* fragment, const char* defines) {
    p.id = gl::MakeProgram(name, vertex, fragment, defines);
    if (!p.id) return false;
    p.uScreen = glGetUniformLocation(p.id, "uScreen");
    p.screenW = p.screenH = 0;
    const GLint tex = glGetUniformLocation(p.id, "uTex");
    glUseProgram(p.id);
    if (tex >= 0) glUniform1i(tex, 0);
    glUseProgram(0);
    return true;
}

void UiRenderer::FrameShown() { linkDue_ = nextMode_ < kModes; }

int UiRenderer::programsLinked() const {
    int n = all_.id ? 1 : 0;
    for (const Program& p : modes_) n += p.id ? 1 : 0;
    return n;
}

void UiRenderer::Begin(int screenW, int screenH) {
    if (linkDue_) {
        // The frame after one shown: a process that shows one frame and ends never
        // pays for it.
        linkDue_ = false;
        const int m = kLinkOrder[nextMode_++];
        // A mode whose program does not link (logged) stays with the combined program.
        Link(modes_[m], kModeNames[m], kModeVertex, kModeFragment, kModeDefines[m]);
    }
    screenW_ = screenW;
    screenH_ = screenH;
    vertices_.clear();
    boundTexture_ = white_;
    batch_ = nullptr;
    batchBlends_ = blending_ = true;
    sampler_ = 0;
    clipped_ = false;
    glViewport(0, 0, screenW, screenH);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // y-down quads wind the other way
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
}

void UiRenderer::Flush() {
    if (vertices_.empty()) return;
    Program& p = batch_ ? *batch_ : all_;
    glUseProgram(p.id);
    if (p.screenW != screenW_ || p.screenH != screenH_) {
        p.screenW = screenW_;
        p.screenH = screenH_;
        glUniform2f(p.uScreen, static_cast<float>(screenW_), static_cast<float>(screenH_));
    }
    glBindTexture(GL_TEXTURE_2D, boundTexture_);
    const GLuint sampler = boundTexture_ == atlas_->texture() ? nearest_ : 0;
    if (sampler != sampler_) {
        glBindSampler(0, sampler);
        sampler_ = sampler;
    }
    if (batchBlends_ != blending_) {
        if (batchBlends_)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        blending_ = batchBlends_;
    }
    if (clipped_) {
        const int x0 = static_cast<int>(std::floor(clip_.x)), y0 = static_cast<int>(std::floor(clip_.y));
        const int x1 = static_cast<int>(std::ceil(clip_.x + clip_.width)),
                  y1 = static_cast<int>(std::ceil(clip_.y + clip_.height));
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, screenH_ - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    vertices_.clear();
}

void UiRenderer::Use(Mode mode, GLuint texture, const UiDrawCommand* cmd) {
    Program* program = modes_[mode].id ? &modes_[mode] : &all_;
    // Boxes read no texture: they never break a batch for one.
    if (mode == kBox || mode == kSolid) texture = boundTexture_;
    const bool blends = mode != kSolid;
    const bool clipped = cmd && cmd->clipped;
    const bool sameClip =
        clipped == clipped_ && (!clipped || (clip_.x == cmd->clip.x && clip_.y == cmd->clip.y &&
                                             clip_.width == cmd->clip.width && clip_.height == cmd->clip.height));
    if (program == batch_ && blends == batchBlends_ && texture == boundTexture_ && sameClip) return;
    Flush();
    batch_ = program;
    batchBlends_ = blends;
    boundTexture_ = texture;
    clipped_ = clipped;
    if (clipped) clip_ = cmd->clip;
}

void UiRenderer::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c, Mode m,
                      float radius) {
    const float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    // The combined program draws a solid quad as a box with square corners.
    const float mode = static_cast<float>(m == kSolid ? kBox : m);
    // Rounded boxes get a pixel of margin for their anti-aliased edge.
    const float pad = m == kBox ? 1.0f : 0.0f;
    const float ax = x0 - pad, ay = y0 - pad, bx = x1 + pad, by = y1 + pad;
    auto v = [&](float x, float y, float u, float vv) {
        vertices_.push_back({x, y, u, vv, c.r, c.g, c.b, c.a, x - (x0 + hx), y - (y0 + hy), hx, hy, radius, mode});
    };
    v(ax, ay, u0, v0);
    v(bx, ay, u1, v0);
    v(bx, by, u1, v1);
    v(ax, ay, u0, v0);
    v(bx, by, u1, v1);
    v(ax, by, u0, v1);
}

void UiRenderer::Text(std::string_view text, FontFace face, float fontSize, const TextBox& box, int column, int row,
                      Color color, bool flipX, bool flipY) {
    Font* font = fonts_->Get(face, static_cast<int>(std::lround(fontSize)));
    if (!font || text.empty()) return;
    glyphs_.clear();
    LayoutText(text, *font, box, column, row, true, glyphs_);
    for (const PlacedGlyph& g : glyphs_) {
        const GlyphEntry* e = atlas_->Get(*font, g.codepoint);
        if (!e) continue;
        float x0 = std::round(g.x), y0 = std::round(g.y);
        float x1 = x0 + static_cast<float>(e->width), y1 = y0 + static_cast<float>(e->height);
        float u0 = e->u0, v0 = e->v0, u1 = e->u1, v1 = e->v1;
        if (flipX) {  // mirrored about the box's centre, the glyph itself too
            const float m = 2 * box.x + box.width;
            const float nx0 = m - x1;
            x1 = m - x0;
            x0 = nx0;
            std::swap(u0, u1);
        }
        if (flipY) {
            const float m = 2 * box.y + box.height;
            const float ny0 = m - y1;
            y1 = m - y0;
            y0 = ny0;
            std::swap(v0, v1);
        }
        Quad(x0, y0, x1, y1, u0, v0, u1, v1, color, kGlyph, 0);
    }
}

void UiRenderer::Draw(const UiDrawList& list) {
    const auto& verts = list.vertices();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const UiDrawCommand& c = list[i];
        const UiRect& r = c.rect;
        switch (c.kind) {
            case UiDrawCommand::Kind::Rect: {
                const float radius = std::max(0.0f, std::min(c.radius, std::min(r.width, r.height) * 0.5f));
                const Mode m = c.color.a >= 1.0f && radius == 0 && OnWholePixels(r) ? kSolid : kBox;
                Use(m, white_, &c);
                Quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, c.color, m, radius);
                break;
            }
            case UiDrawCommand::Kind::Image: {
                Use(kImage, c.texture ? textures_->Get(*c.texture) : white_, &c);
                const UiRect& uv = c.uvRect;
                Quad(r.x, r.y, r.x + r.width, r.y + r.height, uv.x, uv.y, uv.x + uv.width, uv.y + uv.height, c.color,
                     kImage, 0);
                break;
            }
            case UiDrawCommand::Kind::Mesh: {
                Use(kImage, c.texture ? textures_->Get(*c.texture) : white_, &c);
                const std::size_t end = std::min<std::size_t>(verts.size(), c.firstVertex + c.vertexCount);
                for (std::size_t k = c.firstVertex; k + 3 <= end; k += 3) {
                    for (std::size_t j = k; j < k + 3; ++j) {
                        const UiVertex& uv = verts[j];
                        const Color col{uv.color.r * c.color.r, uv.color.g * c.color.g, uv.color.b * c.color.b,
                                        uv.color.a * c.color.a};
                        vertices_.push_back({uv.position.x, uv.position.y, uv.uv.x, uv.uv.y, col.r, col.g, col.b, col.a,
                                             0, 0, 0, 0, 0, 0});
                    }
                }
                break;
            }
            case UiDrawCommand::Kind::Text: {
                Use(kGlyph, atlas_->texture(), &c);
                const int a = static_cast<int>(c.align);
                Text(c.text, FaceOf(c.font), c.fontSize, {r.x, r.y, r.width, r.height}, Column(a), Row(a), c.color,
                     c.flipX, c.flipY);
                break;
            }
        }
    }
}

void UiRenderer::DrawLabels(const Gui& gui) {
    for (std::size_t i = 0; i < gui.labelCount(); ++i) {
        const Gui::Label& l = gui.label(i);
        Use(kGlyph, atlas_->texture(), nullptr);
        const int a = static_cast<int>(l.style.alignment);
        Text(l.text, FontFace::Body, static_cast<float>(l.style.fontSize),
             {l.rect.x, l.rect.y, l.rect.width, l.rect.height}, Column(a), Row(a), l.style.color);
    }
}

void UiRenderer::End() {
    Flush();
    glDisable(GL_SCISSOR_TEST);
    if (sampler_) glBindSampler(0, 0);
    sampler_ = 0;
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace sb
