// Draws the scene for every camera in render order: opaque meshes batched and drawn instanced,
// then transparent surfaces back to front (softened against a depth texture where the camera
// keeps one), then world-space text. Objects moved by physics are drawn where the physics
// service interpolates them between their last two steps.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render_registry.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/gl.h"
#include "engine/sdl/glyph_atlas.h"
#include "engine/sdl/ui_renderer.h"

namespace sb {

class WorldRenderer {
public:
    ~WorldRenderer();
    bool Init(FontLibrary& fonts, GlyphAtlas& atlas, TextureCache& textures);
    void Render(World& world, float alpha, int screenW, int screenH);
    // Draw calls and instances of the last frame (for the benchmark and diagnostics).
    int drawCalls() const { return drawCalls_; }
    int instances() const { return instanceCount_; }

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> mesh;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        uint32_t version = 0;
        uint64_t lastUsed = 0;
    };
    struct Instance {
        float model[16];
        float color[4];
        float params[4];  // x: lit by the light (0 or 1)
    };
    struct Item {
        GpuMesh* mesh;
        GLuint texture;
        MaterialKind kind;
        float softness;
        float distance;
        Instance inst;
    };
    struct Batch {
        GpuMesh* mesh;
        GLuint texture;
        MaterialKind kind;
        float softness;
        uint32_t first, count;
    };
    struct TextVertex {
        float x, y, z, u, v;
    };

    GpuMesh* MeshFor(const MeshPtr& mesh);
    void Collect(World& world, const Camera& cam, const Light* light, const Matrix4x4& viewProj, float alpha);
    void BuildBatches(std::vector<Item>& items, bool transparent, std::vector<Batch>& out);
    void DrawBatches(const std::vector<Batch>& batches, bool depthOnly);
    void DrawTexts(World& world, const Camera& cam, float alpha);
    void EnsureDepthTarget(int w, int h);
    // Draws the sun's shadow map around what `focus` looks at; false when there is none to draw.
    bool RenderShadowMap(World& world, const Light& light, const Camera& focus, float alpha);
    void UploadInstances();
    void PurgeMeshes();

    FontLibrary* fonts_ = nullptr;
    GlyphAtlas* atlas_ = nullptr;
    TextureCache* textures_ = nullptr;
    GLuint program_ = 0, instanceBuffer_ = 0, textVao_ = 0, textVbo_ = 0, white_ = 0;
    GLint uViewProj_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1, uMode_ = -1, uVertexColor_ = -1,
          uTex_ = -1, uDepth_ = -1, uSoftness_ = -1, uScreen_ = -1, uNearFar_ = -1, uOrtho_ = -1;
    GLuint depthFbo_ = 0, depthTex_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    static constexpr int kShadowSize = 1024;
    GLint uShadowMatrix_ = -1, uShadows_ = -1, uShadowMap_ = -1;
    Matrix4x4 shadowMatrix_;
    std::vector<Item> casters_;
    std::vector<Batch> casterBatches_;
    int depthW_ = 0, depthH_ = 0;
    int screenW_ = 0, screenH_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::vector<Item> opaque_, transparent_;
    std::vector<Batch> opaqueBatches_, transparentBatches_;
    std::vector<Instance> upload_;
    std::vector<Camera*> cameras_;
    std::vector<TextVertex> textVerts_;
    std::vector<PlacedGlyph> glyphs_;
    GLsizeiptr instanceCapacity_ = 0;
    uint64_t frame_ = 0;
    int drawCalls_ = 0, instanceCount_ = 0;
};

}  // namespace sb
