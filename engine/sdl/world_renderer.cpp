/*
 * Draws the world's meshes, fog plane and texts once for each camera, into the default
 * framebuffer. For a camera, Collect turns the visible renderers into items, BuildBatches sorts
 * and merges these into instanced batches, UploadInstances sends their instance data, and
 * DrawBatches, DrawFogFill and DrawTexts issue the draws in that order. When the first active
 * light has shadows on, RenderShadowMap runs before the camera loop, through the same batch path
 * but with a depth pass. Mesh buffers live in pooled slots that MeshFor fills on demand and
 * PurgeMeshes takes back. Use keeps uniforms fresh by comparing a view serial, so light, fog and
 * view state must be set before the first draw that follows a new serial.
 */
#include "engine/sdl/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace sb {

namespace {

// The six planes of a view-projection matrix (ax + by + cz + d >= 0 inside).
struct Frustum {
    // Stored in pairs: x, y, then z, with the lower bound first and the upper bound second. The
    // first three numbers of a plane are its inward normal, the fourth its offset.
    float p[6][4];
    // A clip-space point is inside when -w <= x <= w, and likewise for y and z. Written as w + x
    // >= 0 and w - x >= 0, each bound becomes a plane: the matrix's last row plus or minus row i.
    explicit Frustum(const Matrix4x4& m) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float* q = p[i * 2 + s];
                const float sign = s == 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 4; ++c) q[c] = m.at(3, c) + sign * m.at(i, c);
                // Dividing by the normal's length turns the plane equation into a true distance,
                // which Sphere needs to compare it with a radius. A zero normal is left as it is
                // rather than divided by zero.
                const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (l > 0)
                    for (int c = 0; c < 4; ++c) q[c] /= l;
            }
    }
    // Rejects a sphere only when it lies wholly behind one plane: at radius 1, a centre 0.5
    // outside gives -0.5, which is not below -1, so it stays. Near the frustum's corners a sphere
    // that is really outside can pass, which costs a draw but never loses a visible mesh.
    bool Sphere(Vector3 c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

void SetColor(float out[4], Color c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

// A texture drawn into must not stay bound for sampling meanwhile: WebGL refuses such draws
// even when the shader never reads it.
void UnbindTextureUnit(GLenum unit) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Back to unit 0, because TextureCache::Get binds to whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
}

// True when some triangle's corners have different normals (a sphere, a cylinder's side): such a
// mesh is lit per pixel; a mesh of flat faces is lit per corner with the same result.
bool HasSmoothNormals(const Mesh& mesh) {
    const std::vector<MeshVertex>& v = mesh.vertices();
    const std::vector<uint32_t>& idx = mesh.indices();
    // Exact comparison on purpose: corners that differ by a rounding error count as smooth, which
    // picks per-pixel lighting rather than a wrong flat result.
    const auto same = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vector3 n = v[idx[i]].normal;
        if (!same(n, v[idx[i + 1]].normal) || !same(n, v[idx[i + 2]].normal)) return true;
    }
    return false;
}

// True when every triangle's corners have one colour (a voxel model's faces): its colour is then
// the same all over each triangle.
bool HasFlatColors(const Mesh& mesh) {
    const std::vector<MeshVertex>& v = mesh.vertices();
    const std::vector<uint32_t>& idx = mesh.indices();
    const auto same = [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Color c = v[idx[i]].color;
        if (!same(c, v[idx[i + 1]].color) || !same(c, v[idx[i + 2]].color)) return false;
    }
    // A mesh without triangles also ends here and counts as flat.
    return true;
}

}  // namespace

// Needs the GL context still current. Slots on the free list own no GL objects, so walking the
// index reaches all the mesh buffers. The fonts, atlas and texture cache are borrowed and must
// outlive the renderer's use of them.
WorldRenderer::~WorldRenderer() {
    for (const MeshKey& k : meshIndex_) {
        glDeleteVertexArrays(1, &k.gpu->vao);
        glDeleteBuffers(1, &k.gpu->vbo);
        glDeleteBuffers(1, &k.gpu->ibo);
    }
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (textVao_) glDeleteVertexArrays(1, &textVao_);
    if (textVbo_) glDeleteBuffers(1, &textVbo_);
    if (white_) glDeleteTextures(1, &white_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
}

// Must run before Render with a current GL context. The instance buffer is created here without
// storage; UploadInstances allocates it at the first upload.
bool WorldRenderer::Init(FontLibrary& fonts, GlyphAtlas& atlas, TextureCache& textures) {
    fonts_ = &fonts;
    atlas_ = &atlas;
    textures_ = &textures;
    glGenBuffers(1, &instanceBuffer_);
    glGenVertexArrays(1, &textVao_);
    glGenBuffers(1, &textVbo_);
    glBindVertexArray(textVao_);
    glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(0));
    // Texture coordinates go to location 2, as in the mesh layout, and location 1 (a mesh's
    // normal) stays off. They follow three position floats, hence the offset of 12 bytes.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    white_ = gl::MakeWhiteTexture();
    opaque_.reserve(4096);
    transparent_.reserve(256);
    upload_.reserve(4096);
    textVerts_.reserve(6 * 256);
    glyphs_.reserve(256);
    TakeMeshSlot();  // the first block of slots, made now rather than in a frame
    // Returns the slot just taken, which is the first of the first block, so that no slot is lost
    // by the warm-up.
    freeMeshes_.push_back(meshBlocks_.front().get());
    return true;
}

// Slots are allocated in fixed blocks that stay where they are when more blocks are added, so the
// GpuMesh pointers held by the index, items, batches and fog remain valid. The blocks own the
// slots; the index and the free list only point to them.
WorldRenderer::GpuMesh* WorldRenderer::TakeMeshSlot() {
    if (freeMeshes_.empty()) {
        meshBlocks_.push_back(std::make_unique<GpuMesh[]>(kMeshBlock));
        // Room for every slot in the index and the free list: purges and new meshes never grow them.
        meshIndex_.reserve(meshBlocks_.size() * kMeshBlock);
        freeMeshes_.reserve(meshBlocks_.size() * kMeshBlock);
        GpuMesh* block = meshBlocks_.back().get();
        // Pushed from last to first, so that popping from the back hands them out in ascending
        // order: with a block of 4, slots 3, 2, 1, 0 go in and 0 comes out first.
        for (std::size_t i = kMeshBlock; i-- > 0;) freeMeshes_.push_back(block + i);
    }
    GpuMesh* g = freeMeshes_.back();
    freeMeshes_.pop_back();
    return g;
}

// Returns the GPU copy of a mesh, uploading it when the slot is new, the mesh at this address is
// another one, or its version has moved. The pointer holds until PurgeMeshes recycles the slot, so
// it must not be kept past the frame.
WorldRenderer::GpuMesh* WorldRenderer::MeshFor(const MeshPtr& mesh) {
    const Mesh* key = mesh.get();
    // The index is sorted by mesh address for this binary search. std::less gives a total order
    // even over unrelated pointers, which a plain < does not promise.
    const auto at = std::lower_bound(meshIndex_.begin(), meshIndex_.end(), key, [](const MeshKey& k, const Mesh* m) {
        return std::less<const Mesh*>()(k.mesh, m);
    });
    GpuMesh* slot = at != meshIndex_.end() && at->mesh == key ? at->gpu : nullptr;
    if (!slot) {
        slot = TakeMeshSlot();
        meshIndex_.insert(at, {key, slot});
    }
    GpuMesh& g = *slot;
    // A zero vertex array marks a slot never used or reset by PurgeMeshes; its GL objects are made
    // below. A stale slot keeps its objects and only gets new contents.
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
        // The index buffer binding is part of the vertex array's state, so it has to be made while
        // g.vao is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // Locations 4 to 9 hold the per-instance data: four matrix columns, the colour and the
        // parameters. Divisor 1 advances them once per instance. Their pointers are not set here
        // but by DrawBatches, since they depend on where a batch starts.
        for (int i = 0; i < 6; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
        glBindVertexArray(0);
    }
    if (fresh || stale || g.version != mesh->version()) {
        g.mesh = mesh;
        g.version = mesh->version();
        // Binding the vertex array first makes the index upload below land in this mesh's own
        // index buffer and not in that of another bound array.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices().size() * sizeof(MeshVertex)),
                     mesh->vertices().data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices().size() * sizeof(uint32_t)),
                     mesh->indices().data(), GL_STATIC_DRAW);
        g.count = static_cast<GLsizei>(mesh->indices().size());
        // These traits choose the shader variant in Collect and DrawBatches, so they are worked
        // out again with each upload; otherwise an edited mesh would be drawn by a variant that no
        // longer fits it.
        g.smooth = HasSmoothNormals(*mesh);
        g.flatColors = HasFlatColors(*mesh);
        // Starts at 1, so a mesh without vertices, or with alphas above 1, reports 1.
        g.minAlpha = 1;
        for (const MeshVertex& v : mesh->vertices()) g.minAlpha = std::min(g.minAlpha, v.color.a);
        glBindVertexArray(0);
    }
    // Being asked for counts as use, also from the shadow pass: a mesh that only casts a shadow is
    // kept too.
    g.lastUsed = frame_;
    return &g;
}

// Frees the buffers of meshes that are gone or unused for more than 600 frames, and closes the
// gaps in place, which keeps the index sorted. Since Render calls it on frames divisible by 300, a
// mesh last used in frame 299 goes in frame 900 (601 frames later), one last used in frame 300
// only in frame 1200.
void WorldRenderer::PurgeMeshes() {
    std::size_t kept = 0;
    for (const MeshKey& k : meshIndex_) {
        GpuMesh& g = *k.gpu;
        if (g.mesh.expired() || frame_ - g.lastUsed > 600) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
            // Resetting the slot sets its vertex array to zero, which tells MeshFor to create new
            // GL objects when the slot is handed out again.
            g = GpuMesh{};
            freeMeshes_.push_back(k.gpu);
        } else {
            meshIndex_[kept++] = k;
        }
    }
    meshIndex_.resize(kept);
}

// Fills opaque_, transparent_ and fog_ for one camera, replacing what the previous camera left, so
// a camera's draws must be finished before the next call. Items point to mesh slots and carry
// their instance data by value.
void WorldRenderer::Collect(World& world, const Camera& cam, const Light* light, const Matrix4x4& viewProj,
                            float alpha) {
    opaque_.clear();
    transparent_.clear();
    fog_ = Fog{};
    const Frustum frustum(viewProj);
    const Vector3 camPos = cam.transform().position();
    const Mesh* plane = Mesh::Plane().get();
    for (MeshRenderer* r : RenderRegistry::Of(world).renderers()) {
        const GameObject& go = r->gameObject();
        if (!go.activeInHierarchy() || !cam.Sees(go) || !r->mesh()) continue;
        const Mesh& mesh = *r->mesh();
        if (mesh.indices().empty()) continue;
        const Material* mat = r->activeMaterial();
        static const Material kDefault("Default");
        if (!mat) mat = &kDefault;
        Vector3 pos;
        Quaternion rot;
        RenderPose(world, r->transform(), alpha, pos, rot);
        const Vector3 scale = r->transform().lossyScale();
        const Matrix4x4 model = Matrix4x4::TRS(pos, rot, scale);
        Color c = mat->color();
        const bool transparent = mat->kind() == MaterialKind::Transparent;
        if (transparent && mat->HasProperty("_TintColor")) {
            // The tint multiplies the material's own colour, alpha included: alpha 0.5 with a tint
            // alpha of 0.5 gives 0.25.
            const Color t = mat->GetColor("_TintColor");
            c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
        }
        const Bounds& b = mesh.bounds();
        const Vector3 centre = model.MultiplyPoint(b.center());
        // Half the diagonal of the scaled bounding box, so the sphere encloses the mesh whatever
        // its rotation. A 2 x 2 x 2 box at scale 1 gives about 1.73. Negative scales do no harm,
        // as the length squares them.
        const float radius = (Vector3::Scale(b.size(), scale) * 0.5f).Length();
        // Recognised by its mesh being the shared plane and its material transparent. The first
        // such renderer becomes the fog; further ones are drawn as ordinary transparent items.
        if (transparent && &mesh == plane && !fog_.on) {
            // The fog plane: it lies over whatever is beneath it, seen or not.
            const Vector3 n = (rot * Vector3::Up()).Normalized();
            fog_.on = true;
            fog_.plane[0] = n.x, fog_.plane[1] = n.y, fog_.plane[2] = n.z;
            // With this offset, dot(n, point) + plane[3] is the signed height above the plane. A
            // level plane at y = 2 has offset -2, so a point at y = 5 gives 3.
            fog_.plane[3] = -Vector3::Dot(n, pos);
            fog_.color = c;
            fog_.softness = cam.depthTexture ? mat->GetFloat("_EdgeSoftness") : 0.0f;
            fog_.model = model;
            // Visibility decides only about filling the plane itself. The plane's equation and
            // colour are sent to the programs even when it is out of view.
            fog_.visible = frustum.Sphere(centre, radius);
            if (fog_.visible) fog_.mesh = MeshFor(r->mesh());
            continue;
        }
        if (!frustum.Sphere(centre, radius)) continue;
        Item it;
        const bool textured = mat->mainTexture() != nullptr;
        it.texture = textured ? textures_->Get(*mat->mainTexture()) : white_;
        const bool lit = mat->kind() == MaterialKind::Lit || mat->kind() == MaterialKind::VertexColor;
        it.pass = lit ? (textured ? WorldPass::LitTextured : WorldPass::Lit)
                      : (textured ? WorldPass::UnlitTextured : WorldPass::Unlit);
        it.vertexColor = mat->kind() == MaterialKind::VertexColor;
        // Squared distance is enough, because it is only compared for sorting.
        it.distance = (centre - camPos).SqrLength();
        std::memcpy(it.inst.model, model.m, sizeof model.m);
        SetColor(it.inst.color, c);
        // Kept per instance, so that objects the light reaches and objects it leaves out can share
        // a batch.
        it.inst.params[0] = light && light->Lights(go) ? 1.0f : 0.0f;
        it.inst.params[1] = it.inst.params[2] = it.inst.params[3] = 0;
        it.mesh = MeshFor(r->mesh());
        // The shader drops pixels of alpha 0.001 or less; far above that, the variant that never
        // drops any draws the same.
        const float least = it.vertexColor ? c.a * it.mesh->minAlpha : c.a;
        // A texture's own alpha is not examined here, so a textured item never counts as whole.
        it.whole = !transparent && !textured && least > 0.01f;
        (transparent ? transparent_ : opaque_).push_back(it);
    }
}

// Sorts the items, appends their instances to upload_ and merges neighbours that share all draw
// state. It does not clear upload_: opaque and transparent batches share one buffer, so after 5
// opaque instances the first transparent batch starts at index 5.
void WorldRenderer::BuildBatches(std::vector<Item>& items, bool transparent, std::vector<Batch>& out) {
    out.clear();
    if (transparent) {
        // Farthest first, as blending needs what lies behind to be there already. Only neighbours
        // in this order merge below, so batching does not disturb it.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
    } else {
        // By program first: each switch of program is a costly state change. Inside a batch the
        // nearest first, so that the depth test turns away what lies behind before it is shaded.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.pass != b.pass) return a.pass < b.pass;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.vertexColor != b.vertexColor) return a.vertexColor < b.vertexColor;
            if (a.whole != b.whole) return a.whole < b.whole;
            if (a.texture != b.texture) return a.texture < b.texture;
            return a.distance < b.distance;
        });
    }
    for (const Item& it : items) {
        const uint32_t index = static_cast<uint32_t>(upload_.size());
        upload_.push_back(it.inst);
        if (!out.empty()) {
            Batch& last = out.back();
            if (last.mesh == it.mesh && last.pass == it.pass && last.texture == it.texture &&
                last.vertexColor == it.vertexColor && last.whole == it.whole) {
                ++last.count;
                continue;
            }
        }
        // The first item supplies the batch's distance. For opaque items that is the nearest one,
        // because the sort above ends on distance.
        out.push_back({it.mesh, it.texture, it.pass, it.vertexColor, it.whole, index, 1, it.distance});
    }
    // The batches of one program in any order draw the same picture: the one nearest first.
    if (!transparent)
        std::sort(out.begin(), out.end(), [](const Batch& a, const Batch& b) {
            if (a.pass != b.pass) return a.pass < b.pass;
            if (a.nearest != b.nearest) return a.nearest < b.nearest;
            return a.first < b.first;
        });
}

// Binds the program variant for a pass and brings its uniforms up to date. Returns null when there
// is no such program, and callers must then skip the draw.
const WorldProgram* WorldRenderer::Use(WorldPass pass, bool smooth, bool whole, bool flatColor) {
    const WorldProgram* p =
        shaders_.Get(pass, (shadows_ ? kShadowed : 0u) | (smooth ? kSmooth : 0u) | (fog_.softness > 0 ? 0u : kHardFog) |
                               (whole ? kWhole : 0u) | (flatColor ? kFlatColor : 0u));
    if (!p) return nullptr;
    if (p != bound_) {
        glUseProgram(p->id);
        bound_ = p;
    }
    // GL keeps uniform values in each program, so they are sent once per program and view. A
    // change to the view, light, fog or shadow matrix reaches a program already used only after
    // viewSerial_ has been raised.
    uint64_t& serial = programView_[p->index];
    if (serial == viewSerial_) return p;
    serial = viewSerial_;
    glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, view_.viewProj.m);
    // A negative location means the program has no such uniform; the fog plane's stands for the
    // whole group of fog and view values.
    if (p->fogPlane >= 0) {
        const Color fc = fog_.on ? fog_.color : Color(0, 0, 0, 0);
        glUniform4fv(p->fogPlane, 1, fog_.plane);
        glUniform4f(p->fogColor, fc.r, fc.g, fc.b, fc.a);
        // No softness is a hard edge: full cover right behind the plane.
        glUniform1f(p->fogSoft, fog_.softness > 0 ? fog_.softness : 1e-5f);
        glUniform3f(p->eye, view_.eye.x, view_.eye.y, view_.eye.z);
        glUniform3f(p->forward, view_.forward.x, view_.forward.y, view_.forward.z);
        glUniform1f(p->ortho, view_.ortho ? 1.0f : 0.0f);
    }
    if (p->lightDir >= 0) {
        glUniform3f(p->lightDir, lightDir_.x, lightDir_.y, lightDir_.z);
        glUniform3f(p->lightColor, lightColor_.x, lightColor_.y, lightColor_.z);
        glUniform3f(p->ambient, ambient_.r, ambient_.g, ambient_.b);
        if (p->shadowMatrix >= 0) glUniformMatrix4fv(p->shadowMatrix, 1, GL_FALSE, shadowMatrix_.m);
    }
    return p;
}

// Expects UploadInstances to have run for these batches. A batch whose program is missing is left
// out, and the others are still drawn.
void WorldRenderer::DrawBatches(const std::vector<Batch>& batches) {
    for (const Batch& b : batches) {
        // A batch's colour is its instance's times the vertex colours (when it takes them), lit per
        // corner from flat faces: the same over each triangle unless the vertex colours vary.
        const WorldProgram* p = Use(b.pass, b.mesh->smooth, b.whole, !b.vertexColor || b.mesh->flatColors);
        if (!p) continue;
        glBindVertexArray(b.mesh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // The draw call takes no first instance, so the attribute pointers are moved to the
        // batch's start instead. A batch with first = 5 begins 5 * sizeof(Instance) bytes in, and
        // its matrix column 2 lies another 32 bytes past the model's offset.
        const std::size_t base = static_cast<std::size_t>(b.first) * sizeof(Instance);
        for (int i = 0; i < 4; ++i)
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + offsetof(Instance, model) + i * 4 * sizeof(float)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, params)));
        if (p->vertexColor >= 0) glUniform1f(p->vertexColor, b.vertexColor ? 1.0f : 0.0f);
        if (p->tex >= 0) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, b.texture);
        }
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        ++drawCalls_;
        instanceCount_ += static_cast<int>(b.count);
    }
}

// Tells whether the fog plane fills the whole screen, by following the rays through its four
// corners. Both the plane's square and the part of it seen through the screen are convex, so if
// the corners land inside, everything between them does too.
bool WorldRenderer::FogCoversView(const Camera& cam) const {
    const Vector3 n{fog_.plane[0], fog_.plane[1], fog_.plane[2]};
    const Matrix4x4 toPlane = fog_.model.Inverse();
    const Vector3 forward = cam.transform().forward();
    const float w = static_cast<float>(screenW_), h = static_cast<float>(screenH_);
    const Vector2 corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const Vector2& corner : corners) {
        const Ray ray = cam.ScreenPointToRay(corner);
        const float along = Vector3::Dot(n, ray.direction);
        if (along >= 0) return false;  // this corner looks along or away from the plane
        // Distance along the ray to the plane: from height 10 above a level plane, straight down
        // (along = -1), t is 10. Since along is negative here, a negative t means the ray starts
        // below the plane.
        const float t = -(Vector3::Dot(n, ray.origin) + fog_.plane[3]) / along;
        // The ray is taken to start on the near plane, so the hit's depth is nearClipPlane plus
        // the part of t that runs along the view direction. Beyond the far plane the fog would be
        // clipped and leave a gap.
        if (t < 0 || cam.nearClipPlane + t * Vector3::Dot(ray.direction, forward) > cam.farClipPlane) return false;
        // In the plane's own space the mesh spans -0.5 to 0.5 in x and z, which makes the edge
        // test independent of its position, rotation and scale.
        const Vector3 local = toPlane.MultiplyPoint(ray.GetPoint(t));
        if (std::fabs(local.x) > 0.5f || std::fabs(local.z) > 0.5f) return false;  // past the plane's edge
    }
    return true;
}

void WorldRenderer::DrawFogFill() {
    if (!fog_.on || !fog_.visible || !fog_.mesh) return;
    const WorldProgram* p = Use(WorldPass::FogFill);
    if (!p) return;
    glUniformMatrix4fv(p->model, 1, GL_FALSE, fog_.model.m);
    glUniform4f(p->color, fog_.color.r, fog_.color.g, fog_.color.b, fog_.color.a);
    glBindVertexArray(fog_.mesh->vao);
    // One model matrix from a uniform: the mesh's instance attributes point at no buffer here,
    // and WebGL refuses a draw with an enabled attribute that has none.
    for (GLuint i = 4; i < 10; ++i) glDisableVertexAttribArray(i);
    glDrawElements(GL_TRIANGLES, fog_.mesh->count, GL_UNSIGNED_INT, nullptr);
    // The enabled flags belong to the mesh's vertex array, which DrawBatches also uses for
    // ordinary planes, so they must be put back. The range has to match the six attributes set up
    // in MeshFor.
    for (GLuint i = 4; i < 10; ++i) glEnableVertexAttribArray(i);
    ++drawCalls_;
}

// Call after the batches are built and before they are drawn. The buffer is reused for the shadow
// map and for each camera; GL runs commands in order, so draws already issued still see their own
// data.
void WorldRenderer::UploadInstances() {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(upload_.size() * sizeof(Instance));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    if (bytes > instanceCapacity_) {
        // At least doubles, so a slowly growing scene does not reallocate each frame: a capacity
        // of 1000 bytes and a need of 1200 gives 2000.
        instanceCapacity_ = std::max<GLsizeiptr>(bytes, 2 * instanceCapacity_);
        glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, upload_.data());
}

// Renders the light's depth map around what the focus camera looks at, and sets shadowMatrix_. On
// false there is no usable map, and Render draws the frame without shadows.
bool WorldRenderer::RenderShadowMap(World& world, const Light& light, const Camera& focus, float alpha) {
    const float reach = std::max(1.0f, RenderRegistry::Of(world).settings.shadowDistance);
    // The point the camera looks at on the ground (y = 0), or a little ahead of it.
    const Vector3 eye = focus.transform().position(), fwd = focus.transform().forward();
    Vector3 centre = eye + fwd * (reach * 0.75f);
    // Only a view that looks clearly downwards is followed to the ground, which keeps the division
    // away from zero. From height 10 with fwd.y = -0.5, t is 20. A camera below the ground gives a
    // negative t, and a hit beyond 4 * reach is too far; both keep the point ahead of the eye.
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
        // Casters are not tested against the focus camera: an object outside its view can still
        // throw a shadow into it.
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
        // With one texture and one pass for all casters, they differ only in mesh and matrix, so
        // the instances of a mesh merge into a single batch.
        it.texture = white_;
        it.pass = WorldPass::Depth;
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
        // Comparison mode makes a lookup return the result of a depth test against a reference
        // value instead of the stored depth, as a shadow sampler in the shader requires.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        const GLenum none = GL_NONE;
        // The framebuffer has a depth attachment only, so colour writes and reads are switched
        // off.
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
    // The map may still be bound to unit 0 from its creation above, and to unit 2 from the
    // previous frame's Render.
    UnbindTextureUnit(GL_TEXTURE0);
    UnbindTextureUnit(GL_TEXTURE2);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    // glClear obeys the depth mask, so writing must be on before the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // thin and open meshes cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, so that a lit surface does not shade
    // itself through rounding.
    glPolygonOffset(1.5f, 3.0f);
    for (Batch& b : casterBatches_) b.pass = WorldPass::Depth;
    view_.viewProj = viewProj;
    // Makes Use send the light's matrix in place of the last camera's.
    ++viewSerial_;
    DrawBatches(casterBatches_);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Render sets the viewport only before this call, so the screen's size has to be restored here
    // for the cameras.
    glViewport(0, 0, screenW_, screenH_);
    // Clip space to texture space: x, y and depth from -1..1 to 0..1.
    Matrix4x4 bias;
    // Scale and offset of one half: -1 becomes 0 and 1 becomes 1. Only these entries are written,
    // so the rest relies on a default Matrix4x4 being the identity.
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    shadowMatrix_ = bias * viewProj;
    return true;
}

// Lays out each text in font pixels, then transforms its glyph corners to world space on the CPU,
// so the program needs no model matrix. Each text is a draw of its own, as its colour is a
// uniform.
void WorldRenderer::DrawTexts(World& world, const Camera& cam, float alpha) {
    for (TextMesh* t : RenderRegistry::Of(world).texts()) {
        const GameObject& go = t->gameObject();
        if (!go.activeInHierarchy() || !cam.Sees(go) || t->text().empty()) continue;
        constexpr int kPixels = 64;  // raster size; scaled to the line height in the world
        Font* font = fonts_->Get(t->style == FontStyle::Bold ? FontFace::Display : FontFace::Body, kPixels);
        if (!font) continue;
        glyphs_.clear();
        const TextLayoutResult r = LayoutText(t->text(), *font, {0, 0, 0, 0}, 0, 0, false, glyphs_);
        // Anchor: which point of the text block sits at the object's origin.
        const int a = static_cast<int>(t->anchor);
        // The anchor counts row by row in threes: 5 is column 2, row 1, so the block moves by its
        // full width and half its height.
        const float ox = (a % 3) * 0.5f * r.width, oy = (a / 3) * 0.5f * r.height;
        // Makes a line characterSize world units high: size 1 with a line height of 80 pixels
        // gives 0.0125 units per pixel.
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
            // Layout runs downwards and the world's y upwards, hence the minus sign.
            const float y0 = -(g.y - oy) * k, y1 = -(g.y - oy + static_cast<float>(e->height)) * k;
            const Vector3 p00 = model.MultiplyPoint({x0, y0, 0}), p10 = model.MultiplyPoint({x1, y0, 0});
            const Vector3 p11 = model.MultiplyPoint({x1, y1, 0}), p01 = model.MultiplyPoint({x0, y1, 0});
            const TextVertex q[6] = {{p00.x, p00.y, p00.z, e->u0, e->v0}, {p10.x, p10.y, p10.z, e->u1, e->v0},
                                     {p11.x, p11.y, p11.z, e->u1, e->v1}, {p00.x, p00.y, p00.z, e->u0, e->v0},
                                     {p11.x, p11.y, p11.z, e->u1, e->v1}, {p01.x, p01.y, p01.z, e->u0, e->v1}};
            textVerts_.insert(textVerts_.end(), q, q + 6);
        }
        if (textVerts_.empty()) continue;
        const WorldProgram* p = Use(WorldPass::Glyph);
        // The remaining texts of this camera would ask for the same program, so there is no point
        // in going on.
        if (!p) return;
        glBindVertexArray(textVao_);
        glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
        // Gives the buffer new storage for each text, so the texts already drawn keep their
        // vertices.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textVerts_.size() * sizeof(TextVertex)),
                     textVerts_.data(), GL_STREAM_DRAW);
        glUniform4f(p->color, t->color.r, t->color.g, t->color.b, t->color.a);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas_->texture());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVerts_.size()));
        ++drawCalls_;
    }
}

// Draws one frame; cameras are layered in render order. It sets the GL state it depends on itself,
// since the UI pass leaves its own behind.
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
    // UiRenderer::Begin turns depth writes off and its End leaves them off. Without this, the
    // clear in the branch for no cameras would not touch the depth buffer.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (cameras_.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // solidValid_ means the whole colour buffer holds the single colour solid_. At the start of a
    // frame nothing is known about it.
    solidValid_ = false;
    ambient_ = reg.settings.ambientLight;
    // The sun's shadows, around what the main camera (else the last one drawn) looks at.
    shadows_ = false;
    if (light && light->shadows) {
        const Camera* focus = Camera::main();
        if (!focus) focus = cameras_.back();
        shadows_ = RenderShadowMap(world, *light, *focus, alpha);
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadows_ ? shadowTex_ : 0);
    // Collect calls TextureCache::Get, which binds to the active unit: left on unit 2, it would
    // replace the shadow map.
    glActiveTexture(GL_TEXTURE0);
    // Kept apart because shadows_ is set again for each camera and picks the shader variant in
    // Use.
    const bool sunShadows = shadows_;
    for (const Camera* cam : cameras_) {
        // Each camera is lit by the first light that shines on a layer it draws (a stage with its
        // own camera and light while the world's are masked), else by the sun.
        const Light* camLight = light;
        for (const Light* l : reg.lights())
            if (l->isActiveAndEnabled() && (l->cullingMask & cam->cullingMask) != 0) {
                camLight = l;
                break;
            }
        if (camLight) {
            // Turned round, so that it points from a surface towards the light.
            lightDir_ = -camLight->direction();
            lightColor_ = {camLight->color.r * camLight->intensity, camLight->color.g * camLight->intensity,
                           camLight->color.b * camLight->intensity};
        } else {
            lightDir_ = {0, 1, 0};
            lightColor_ = {0, 0, 0};
        }
        // The map was drawn from the sun, so it does not fit a camera lit by another light.
        shadows_ = sunShadows && camLight == light;
        const Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
        Collect(world, *cam, camLight, viewProj, alpha);
        upload_.clear();
        BuildBatches(opaque_, false, opaqueBatches_);
        BuildBatches(transparent_, true, transparentBatches_);
        UploadInstances();
        view_.viewProj = viewProj;
        view_.eye = cam->transform().position();
        view_.forward = cam->transform().forward();
        view_.ortho = cam->orthographic;
        // Raised only after the light, fog and view of this camera are in place, so that programs
        // pick up all of them at their next use.
        ++viewSerial_;

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        // Where the fog plane covers the whole view over one solid colour (the sky of a camera
        // drawn before), what it shows where nothing else is drawn is one colour too: clearing to
        // it costs a fraction of drawing the plane over the screen.
        const bool solidUnder = cam->clearFlags == CameraClearFlags::SolidColor ||
                                (cam->clearFlags == CameraClearFlags::DepthOnly && solidValid_);
        const bool fogByClear = fog_.on && fog_.visible && solidUnder && FogCoversView(*cam);
        // Compared after the camera's draws to see whether it drew anything, so a new kind of draw
        // has to count itself in drawCalls_, or solidValid_ would wrongly stay true.
        const int drawsBefore = drawCalls_;
        if (fogByClear) {
            const Color under = cam->clearFlags == CameraClearFlags::SolidColor ? cam->backgroundColor : solid_;
            const float a = fog_.color.a;
            // The same blend that drawing the plane would give: 0.2 underneath, fog 0.8 and alpha
            // 0.5 make 0.5.
            solid_ = {under.r + (fog_.color.r - under.r) * a, under.g + (fog_.color.g - under.g) * a,
                      under.b + (fog_.color.b - under.b) * a, 1};
            glClearColor(solid_.r, solid_.g, solid_.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            solidValid_ = true;
        } else if (cam->clearFlags == CameraClearFlags::SolidColor) {
            const Color c = cam->backgroundColor;
            glClearColor(c.r, c.g, c.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            solid_ = {c.r, c.g, c.b, 1};
            solidValid_ = true;
        } else if (cam->clearFlags == CameraClearFlags::DepthOnly) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        DrawBatches(opaqueBatches_);

        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: drawing alpha 0.5 over
        // 1 gives 0.5 + 0.5 = 1, where the colour's factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent things are still hidden by nearer opaque ones, but do not hide each other,
        // as they write no depth.
        glDepthMask(GL_FALSE);
        // After the clear the fog is already in the background; filling the plane as well would
        // blend it twice.
        if (!fogByClear) DrawFogFill();
        DrawBatches(transparentBatches_);
        glDisable(GL_CULL_FACE);  // text reads from both sides
        // World texts are hints to read (the tutorial's words on the first cubes): drawn over
        // the scene, so that the cube in front of one never cuts it in half.
        glDisable(GL_DEPTH_TEST);
        DrawTexts(world, *cam, alpha);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        if (drawCalls_ != drawsBefore) solidValid_ = false;
    }
    glBindVertexArray(0);
    glUseProgram(0);
    // The UI binds its own programs between frames, so a remembered one would make Use skip a
    // glUseProgram it needs.
    bound_ = nullptr;
    // Done last, when this frame's items, batches and fog no longer need their mesh slots.
    if (frame_ % 300 == 0) PurgeMeshes();
}

}  // namespace sb
