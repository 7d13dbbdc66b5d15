#include "engine/sdl/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sb {

namespace {

const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iParams;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform int uVertexColor;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out float vLit;
out vec4 vShadow;
void main() {
    mat4 m = mat4(iModel0, iModel1, iModel2, iModel3);
    // The inverse transpose of rotation x scale is rotation x inverse scale: divide by scale squared.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vUV = aUV;
    vColor = uVertexColor != 0 ? iColor * aColor : iColor;
    vLit = iParams.x;
    vec4 world = m * vec4(aPos, 1.0);
    vShadow = uShadowMatrix * world;
    gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in float vLit;
in vec4 vShadow;
uniform int uShadows;
uniform highp sampler2DShadow uShadowMap;
uniform int uMode;  // 0 lit, 1 unlit, 2 glyph coverage, 3 depth only
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform sampler2D uTex;
uniform sampler2D uDepth;
uniform float uSoftness;
uniform vec2 uScreen;
uniform vec2 uNearFar;
uniform int uOrtho;
out vec4 fragColor;
float ViewDepth(float d) {
    float n = uNearFar.x, f = uNearFar.y;
    float z = d * 2.0 - 1.0;
    if (uOrtho != 0) return (z * (f - n) + (f + n)) * 0.5;
    return 2.0 * f * n / ((f + n) - z * (f - n));
}
void main() {
    if (uMode == 3) { fragColor = vec4(0.0); return; }
    vec4 c = vColor;
    if (uMode == 2) {
        c.a *= texture(uTex, vUV).r;
    } else {
        // Pictures have their top row first; mesh uvs start at the bottom.
        c *= texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
    }
    if (uMode == 0) {
        float nd = max(dot(normalize(vNormal), uLightDir), 0.0);
        float lit = 1.0;
        vec3 sc = vShadow.xyz / vShadow.w;
        if (uShadows != 0 && nd > 0.0 && sc.x > 0.0 && sc.x < 1.0 && sc.y > 0.0 && sc.y < 1.0 && sc.z < 1.0) {
            // One filtered comparison: the linear filter blends the four nearest shadow texels.
            float bias = 0.0015 + 0.003 * (1.0 - nd);
            lit = texture(uShadowMap, vec3(sc.xy, sc.z - bias));
        }
        c.rgb *= uAmbient + uLightColor * (nd * vLit * lit);
    }
    if (uSoftness > 0.0) {
        float scene = ViewDepth(texture(uDepth, gl_FragCoord.xy / uScreen).r);
        float here = ViewDepth(gl_FragCoord.z);
        c.a *= clamp((scene - here) / uSoftness, 0.0, 1.0);
    }
    if (c.a <= 0.001) discard;
    fragColor = c;
}
)";

// The six planes of a view-projection matrix (ax + by + cz + d >= 0 inside).
struct Frustum {
    float p[6][4];
    explicit Frustum(const Matrix4x4& m) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float* q = p[i * 2 + s];
                const float sign = s == 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 4; ++c) q[c] = m.at(3, c) + sign * m.at(i, c);
                const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (l > 0)
                    for (int c = 0; c < 4; ++c) q[c] /= l;
            }
    }
    bool Sphere(Vector3 c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

void SetColor(float out[4], Color c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

}  // namespace

WorldRenderer::~WorldRenderer() {
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    if (program_) glDeleteProgram(program_);
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (textVao_) glDeleteVertexArrays(1, &textVao_);
    if (textVbo_) glDeleteBuffers(1, &textVbo_);
    if (white_) glDeleteTextures(1, &white_);
    if (depthFbo_) glDeleteFramebuffers(1, &depthFbo_);
    if (depthTex_) glDeleteTextures(1, &depthTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
}

bool WorldRenderer::Init(FontLibrary& fonts, GlyphAtlas& atlas, TextureCache& textures) {
    fonts_ = &fonts;
    atlas_ = &atlas;
    textures_ = &textures;
    program_ = gl::MakeProgram("world", kVertex, kFragment);
    if (!program_) return false;
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uLightDir_ = glGetUniformLocation(program_, "uLightDir");
    uLightColor_ = glGetUniformLocation(program_, "uLightColor");
    uAmbient_ = glGetUniformLocation(program_, "uAmbient");
    uMode_ = glGetUniformLocation(program_, "uMode");
    uVertexColor_ = glGetUniformLocation(program_, "uVertexColor");
    uTex_ = glGetUniformLocation(program_, "uTex");
    uDepth_ = glGetUniformLocation(program_, "uDepth");
    uSoftness_ = glGetUniformLocation(program_, "uSoftness");
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uNearFar_ = glGetUniformLocation(program_, "uNearFar");
    uOrtho_ = glGetUniformLocation(program_, "uOrtho");
    uShadowMatrix_ = glGetUniformLocation(program_, "uShadowMatrix");
    uShadows_ = glGetUniformLocation(program_, "uShadows");
    uShadowMap_ = glGetUniformLocation(program_, "uShadowMap");
    glGenBuffers(1, &instanceBuffer_);
    glGenVertexArrays(1, &textVao_);
    glGenBuffers(1, &textVbo_);
    glBindVertexArray(textVao_);
    glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    white_ = gl::MakeWhiteTexture();
    opaque_.reserve(4096);
    transparent_.reserve(256);
    upload_.reserve(4096);
    textVerts_.reserve(6 * 256);
    glyphs_.reserve(256);
    return true;
}

WorldRenderer::GpuMesh* WorldRenderer::MeshFor(const MeshPtr& mesh) {
    GpuMesh& g = meshes_[mesh.get()];
    const bool fresh = g.vao == 0;
    // A freed mesh's address can come back for a new one: the weak reference tells them apart.
    const bool stale = !fresh && (g.mesh.expired() || g.mesh.lock() != mesh);
    if (fresh) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        const GLsizei stride = sizeof(MeshVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        for (int i = 0; i < 6; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
        glBindVertexArray(0);
    }
    if (fresh || stale || g.version != mesh->version()) {
        g.mesh = mesh;
        g.version = mesh->version();
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices().size() * sizeof(MeshVertex)),
                     mesh->vertices().data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices().size() * sizeof(uint32_t)),
                     mesh->indices().data(), GL_STATIC_DRAW);
        g.count = static_cast<GLsizei>(mesh->indices().size());
        glBindVertexArray(0);
    }
    g.lastUsed = frame_;
    return &g;
}

void WorldRenderer::PurgeMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired() || frame_ - it->second.lastUsed > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void WorldRenderer::Collect(World& world, const Camera& cam, const Light* light, const Matrix4x4& viewProj,
                            float alpha) {
    opaque_.clear();
    transparent_.clear();
    const Frustum frustum(viewProj);
    const Vector3 camPos = cam.transform().position();
    for (MeshRenderer* r : RenderRegistry::Of(world).renderers()) {
        const GameObject& go = r->gameObject();
        if (!go.activeInHierarchy() || !cam.Sees(go) || !r->mesh()) continue;
        const Mesh& mesh = *r->mesh();
        if (mesh.indices().empty()) continue;
        Vector3 pos;
        Quaternion rot;
        RenderPose(world, r->transform(), alpha, pos, rot);
        const Vector3 scale = r->transform().lossyScale();
        const Matrix4x4 model = Matrix4x4::TRS(pos, rot, scale);
        const Bounds& b = mesh.bounds();
        const Vector3 centre = model.MultiplyPoint(b.center());
        const float radius = (Vector3::Scale(b.size(), scale) * 0.5f).Length();
        if (!frustum.Sphere(centre, radius)) continue;
        const Material* mat = r->activeMaterial();
        static const Material kDefault("Default");
        if (!mat) mat = &kDefault;
        Item it;
        it.kind = mat->kind();
        it.texture = mat->mainTexture() ? textures_->Get(*mat->mainTexture()) : white_;
        it.softness = it.kind == MaterialKind::Transparent && cam.depthTexture ? mat->GetFloat("_EdgeSoftness") : 0.0f;
        it.distance = (centre - camPos).SqrLength();
        std::memcpy(it.inst.model, model.m, sizeof model.m);
        Color c = mat->color();
        if (it.kind == MaterialKind::Transparent && mat->HasProperty("_TintColor")) {
            const Color t = mat->GetColor("_TintColor");
            c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
        }
        SetColor(it.inst.color, c);
        it.inst.params[0] = light && light->Lights(go) ? 1.0f : 0.0f;
        it.inst.params[1] = it.inst.params[2] = it.inst.params[3] = 0;
        it.mesh = MeshFor(r->mesh());
        (it.kind == MaterialKind::Transparent ? transparent_ : opaque_).push_back(it);
    }
}

void WorldRenderer::BuildBatches(std::vector<Item>& items, bool transparent, std::vector<Batch>& out) {
    out.clear();
    if (transparent) {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
    } else {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.kind != b.kind) return a.kind < b.kind;
            return a.texture < b.texture;
        });
    }
    for (const Item& it : items) {
        const uint32_t index = static_cast<uint32_t>(upload_.size());
        upload_.push_back(it.inst);
        if (!out.empty()) {
            Batch& last = out.back();
            if (last.mesh == it.mesh && last.kind == it.kind && last.texture == it.texture &&
                last.softness == it.softness) {
                ++last.count;
                continue;
            }
        }
        out.push_back({it.mesh, it.texture, it.kind, it.softness, index, 1});
    }
}

void WorldRenderer::DrawBatches(const std::vector<Batch>& batches, bool depthOnly) {
    for (const Batch& b : batches) {
        glBindVertexArray(b.mesh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        const std::size_t base = static_cast<std::size_t>(b.first) * sizeof(Instance);
        for (int i = 0; i < 4; ++i)
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + offsetof(Instance, model) + i * 4 * sizeof(float)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, params)));
        if (!depthOnly) {
            glUniform1i(uMode_, b.kind == MaterialKind::Lit || b.kind == MaterialKind::VertexColor ? 0 : 1);
            glUniform1i(uVertexColor_, b.kind == MaterialKind::VertexColor ? 1 : 0);
            glUniform1f(uSoftness_, b.softness);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, b.texture);
        }
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        ++drawCalls_;
        instanceCount_ += static_cast<int>(b.count);
    }
}

void WorldRenderer::EnsureDepthTarget(int w, int h) {
    if (depthFbo_ && depthW_ == w && depthH_ == h) return;
    if (!depthFbo_) {
        glGenFramebuffers(1, &depthFbo_);
        glGenTextures(1, &depthTex_);
    }
    glBindTexture(GL_TEXTURE_2D, depthTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl::SetClampedSampling(GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTex_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Warning("Depth texture unavailable: soft edges are drawn hard");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    depthW_ = w;
    depthH_ = h;
}

void WorldRenderer::UploadInstances() {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(upload_.size() * sizeof(Instance));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max<GLsizeiptr>(bytes, 2 * instanceCapacity_);
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, upload_.data());
}

bool WorldRenderer::RenderShadowMap(World& world, const Light& light, const Camera& focus, float alpha) {
    const float reach = std::max(1.0f, RenderRegistry::Of(world).settings.shadowDistance);
    // The point the camera looks at on the ground (y = 0), or a little ahead of it.
    const Vector3 eye = focus.transform().position(), fwd = focus.transform().forward();
    Vector3 centre = eye + fwd * (reach * 0.75f);
    if (fwd.y < -0.05f) {
        const float t = -eye.y / fwd.y;
        if (t > 0 && t < 4 * reach) centre = eye + fwd * t;
    }
    const Vector3 dir = light.direction();
    const Matrix4x4 lightView =
        Matrix4x4::TRS(centre - dir * (3 * reach), light.transform().rotation(), Vector3::One()).Inverse();
    // Snap to whole shadow texels so that edges do not crawl as the camera moves.
    const float texel = 2 * reach / kShadowSize;
    const Vector3 c = lightView.MultiplyPoint(centre);
    Matrix4x4 snap;
    snap.m[12] = std::round(c.x / texel) * texel - c.x;
    snap.m[13] = std::round(c.y / texel) * texel - c.y;
    const Matrix4x4 viewProj = Matrix4x4::Orthographic(reach, 1, 0.1f, 6 * reach) * (snap * lightView);

    casters_.clear();
    const Frustum frustum(viewProj);
    for (MeshRenderer* r : RenderRegistry::Of(world).renderers()) {
        const GameObject& go = r->gameObject();
        if (!r->castShadows() || !go.activeInHierarchy() || !light.Lights(go) || !r->mesh()) continue;
        const Material* mat = r->activeMaterial();
        if ((mat && mat->kind() == MaterialKind::Transparent) || r->mesh()->indices().empty()) continue;
        Vector3 pos;
        Quaternion rot;
        RenderPose(world, r->transform(), alpha, pos, rot);
        const Vector3 scale = r->transform().lossyScale();
        const Matrix4x4 model = Matrix4x4::TRS(pos, rot, scale);
        const Bounds& b = r->mesh()->bounds();
        if (!frustum.Sphere(model.MultiplyPoint(b.center()), (Vector3::Scale(b.size(), scale) * 0.5f).Length()))
            continue;
        Item it{};
        it.mesh = MeshFor(r->mesh());
        it.texture = white_;
        std::memcpy(it.inst.model, model.m, sizeof model.m);
        casters_.push_back(it);
    }
    if (casters_.empty()) return false;
    if (!shadowFbo_) {
        glGenFramebuffers(1, &shadowFbo_);
        glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        gl::SetClampedSampling(GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("Shadow map unavailable: the sun casts no shadows");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &shadowFbo_);
            shadowFbo_ = 0;
            return false;
        }
    }
    upload_.clear();
    BuildBatches(casters_, false, casterBatches_);
    UploadInstances();
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // thin and open meshes cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj.m);
    glUniform1i(uShadows_, 0);
    glUniform1i(uMode_, 3);
    DrawBatches(casterBatches_, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenW_, screenH_);
    // Clip space to texture space: x, y and depth from -1..1 to 0..1.
    Matrix4x4 bias;
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    shadowMatrix_ = bias * viewProj;
    return true;
}

void WorldRenderer::DrawTexts(World& world, const Camera& cam, float alpha) {
    for (TextMesh* t : RenderRegistry::Of(world).texts()) {
        const GameObject& go = t->gameObject();
        if (!go.activeInHierarchy() || !cam.Sees(go) || t->text().empty()) continue;
        constexpr int kPixels = 64;  // raster size; scaled to the line height in the world
        SdlFont* font = fonts_->Get(t->style == FontStyle::Bold ? FontFace::Display : FontFace::Body, kPixels);
        if (!font) continue;
        glyphs_.clear();
        const TextLayoutResult r = LayoutText(t->text(), *font, {0, 0, 0, 0}, 0, 0, false, glyphs_);
        // Anchor: which point of the text block sits at the object's origin.
        const int a = static_cast<int>(t->anchor);
        const float ox = (a % 3) * 0.5f * r.width, oy = (a / 3) * 0.5f * r.height;
        const float k = t->characterSize / font->LineHeight();
        Vector3 pos;
        Quaternion rot;
        RenderPose(world, t->transform(), alpha, pos, rot);
        const Matrix4x4 model = Matrix4x4::TRS(pos, rot, t->transform().lossyScale());
        textVerts_.clear();
        for (const PlacedGlyph& g : glyphs_) {
            const GlyphEntry* e = atlas_->Get(*font, g.codepoint);
            if (!e) continue;
            const float x0 = (g.x - ox) * k, x1 = (g.x - ox + static_cast<float>(e->width)) * k;
            const float y0 = -(g.y - oy) * k, y1 = -(g.y - oy + static_cast<float>(e->height)) * k;
            const Vector3 p00 = model.MultiplyPoint({x0, y0, 0}), p10 = model.MultiplyPoint({x1, y0, 0});
            const Vector3 p11 = model.MultiplyPoint({x1, y1, 0}), p01 = model.MultiplyPoint({x0, y1, 0});
            const TextVertex q[6] = {{p00.x, p00.y, p00.z, e->u0, e->v0}, {p10.x, p10.y, p10.z, e->u1, e->v0},
                                     {p11.x, p11.y, p11.z, e->u1, e->v1}, {p00.x, p00.y, p00.z, e->u0, e->v0},
                                     {p11.x, p11.y, p11.z, e->u1, e->v1}, {p01.x, p01.y, p01.z, e->u0, e->v1}};
            textVerts_.insert(textVerts_.end(), q, q + 6);
        }
        if (textVerts_.empty()) continue;
        glBindVertexArray(textVao_);
        glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textVerts_.size() * sizeof(TextVertex)),
                     textVerts_.data(), GL_STREAM_DRAW);
        // Constant attributes: identity model, the text's colour, unlit.
        glVertexAttrib4f(1, 0, 0, -1, 0);
        glVertexAttrib4f(3, 1, 1, 1, 1);
        glVertexAttrib4f(4, 1, 0, 0, 0);
        glVertexAttrib4f(5, 0, 1, 0, 0);
        glVertexAttrib4f(6, 0, 0, 1, 0);
        glVertexAttrib4f(7, 0, 0, 0, 1);
        glVertexAttrib4f(8, t->color.r, t->color.g, t->color.b, t->color.a);
        glVertexAttrib4f(9, 0, 0, 0, 0);
        glUniform1i(uMode_, 2);
        glUniform1i(uVertexColor_, 0);
        glUniform1f(uSoftness_, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas_->texture());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVerts_.size()));
        ++drawCalls_;
    }
}

void WorldRenderer::Render(World& world, float alpha, int screenW, int screenH) {
    ++frame_;
    drawCalls_ = instanceCount_ = 0;
    screenW_ = screenW;
    screenH_ = screenH;
    RenderRegistry& reg = RenderRegistry::Of(world);
    reg.CamerasInRenderOrder(cameras_);
    const Light* light = nullptr;
    for (const Light* l : reg.lights())
        if (l->isActiveAndEnabled()) {
            light = l;
            break;
        }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenW, screenH);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (cameras_.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glUseProgram(program_);
    glUniform1i(uTex_, 0);
    glUniform1i(uDepth_, 1);
    glUniform2f(uScreen_, static_cast<float>(screenW), static_cast<float>(screenH));
    const Color ambient = reg.settings.ambientLight;
    glUniform3f(uAmbient_, ambient.r, ambient.g, ambient.b);
    if (light) {
        const Vector3 toLight = -light->direction();
        glUniform3f(uLightDir_, toLight.x, toLight.y, toLight.z);
        glUniform3f(uLightColor_, light->color.r * light->intensity, light->color.g * light->intensity,
                    light->color.b * light->intensity);
    } else {
        glUniform3f(uLightDir_, 0, 1, 0);
        glUniform3f(uLightColor_, 0, 0, 0);
    }
    // The sun's shadows, around what the main camera (else the last one drawn) looks at.
    bool shadows = false;
    if (light && light->shadows) {
        const Camera* focus = Camera::main();
        if (!focus) focus = cameras_.back();
        shadows = RenderShadowMap(world, *light, *focus, alpha);
    }
    glUniform1i(uShadows_, shadows ? 1 : 0);
    glUniform1i(uShadowMap_, 2);
    glUniformMatrix4fv(uShadowMatrix_, 1, GL_FALSE, shadowMatrix_.m);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);
    glActiveTexture(GL_TEXTURE0);
    for (const Camera* cam : cameras_) {
        const Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
        Collect(world, *cam, light, viewProj, alpha);
        upload_.clear();
        BuildBatches(opaque_, false, opaqueBatches_);
        BuildBatches(transparent_, true, transparentBatches_);
        UploadInstances();

        glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj.m);
        glUniform2f(uNearFar_, cam->nearClipPlane, cam->farClipPlane);
        glUniform1i(uOrtho_, cam->orthographic ? 1 : 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);

        bool soft = false;
        for (const Batch& b : transparentBatches_) soft = soft || b.softness > 0;
        if (soft) {
            // The opaque world's depth, for transparent surfaces to fade in against.
            EnsureDepthTarget(screenW, screenH);
            glBindFramebuffer(GL_FRAMEBUFFER, depthFbo_);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glUniform1i(uMode_, 3);
            DrawBatches(opaqueBatches_, true);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, depthTex_);
            glActiveTexture(GL_TEXTURE0);
        }

        glDepthMask(GL_TRUE);
        if (cam->clearFlags == CameraClearFlags::SolidColor) {
            const Color c = cam->backgroundColor;
            glClearColor(c.r, c.g, c.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam->clearFlags == CameraClearFlags::DepthOnly) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        DrawBatches(opaqueBatches_, false);

        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawBatches(transparentBatches_, false);
        glDisable(GL_CULL_FACE);  // text reads from both sides
        DrawTexts(world, *cam, alpha);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    if (frame_ % 300 == 0) PurgeMeshes();
}

}  // namespace sb
