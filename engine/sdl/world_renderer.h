// Draws the scene for every camera in render order: opaque meshes batched and drawn instanced,
// nearest first, then the fog plane where the sky shows, then transparent surfaces back to front, then
// world-space text. A transparent plane (the plane mesh) is the camera's fog plane: every surface
// mixes in its colour where it lies beneath it, in its own shader, so the fog costs no layer over
// the screen and no second pass of the scene. Objects moved by physics are drawn where the
// physics service interpolates them between their last two steps.
//
// - One light shades a camera's view: the first active light whose culling mask shares a layer
//   with the camera's (the store's stage brings its own camera and light while the world's are
//   masked), else the first active light, whose shadows are drawn only for the cameras it shades.
// - A character's owned look is one shared vertex-colour material; its locked look one flat
//   silhouette material.
// - Meshes' GPU copies sit in slots made in blocks of 256, found through an index sorted by address,
//   so a mesh seen for the first time (or again after the purge of meshes unused for 600 frames)
//   allocates nothing.
// - What is linear over a triangle (fog heights, view depth, a flat face's sunlight) is computed per
//   corner, not per pixel; the shader variants and when each is used: world_shaders.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render_registry.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/gl.h"
#include "engine/sdl/glyph_atlas.h"
#include "engine/sdl/ui_renderer.h"
#include "engine/sdl/world_shaders.h"

namespace sb {

class WorldRenderer {
public:
    ~WorldRenderer();
    bool Init(FontLibrary& fonts, GlyphAtlas& atlas, TextureCache& textures);
    // Compiles every shader program now rather than when a frame first needs it.
    bool CompileShaders() { return shaders_.CompileAll(); }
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
        bool smooth = false;     // some face's corners have different normals
        float minAlpha = 1;      // the least alpha of its vertex colours
        bool flatColors = true;  // every triangle's corners have one colour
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
        WorldPass pass;
        bool vertexColor;
        bool whole;  // opaque, untextured and nowhere near see-through: its shader drops no pixel
        float distance;
        Instance inst;
    };
    struct Batch {
        GpuMesh* mesh;
        GLuint texture;
        WorldPass pass;
        bool vertexColor;
        bool whole;
        uint32_t first, count;
        float nearest;  // the squared distance of its nearest instance (opaque batches start with it)
    };
    // The camera's fog plane, when it sees one.
    struct Fog {
        bool on = false;
        bool visible = false;  // the plane itself is in view (it covers the sky behind it)
        float plane[4] = {0, 1, 0, 0};
        Color color;
        float softness = 0;
        Matrix4x4 model;
        GpuMesh* mesh = nullptr;
    };
    // What every program takes from the camera and the light, set when a program is first used
    // for a camera.
    struct ViewUniforms {
        Matrix4x4 viewProj;
        Vector3 eye, forward;
        bool ortho = false;
    };
    struct TextVertex {
        float x, y, z, u, v;
    };

    GpuMesh* MeshFor(const MeshPtr& mesh);
    GpuMesh* TakeMeshSlot();
    void Collect(World& world, const Camera& cam, const Light* light, const Matrix4x4& viewProj, float alpha);
    void BuildBatches(std::vector<Item>& items, bool transparent, std::vector<Batch>& out);
    void DrawBatches(const std::vector<Batch>& batches);
    void DrawTexts(World& world, const Camera& cam, float alpha);
    void DrawFogFill();
    // True when the fog plane lies over every pixel of the camera's view (within its clip range).
    bool FogCoversView(const Camera& cam) const;
    // Binds the program of the pass (for a lit pass the variant for this view's shadows and the
    // mesh's normals) with this view's uniforms; none when it does not compile.
    const WorldProgram* Use(WorldPass pass, bool smooth = false, bool whole = false, bool flatColor = false);
    // Draws the sun's shadow map around what `focus` looks at; false when there is none to draw.
    bool RenderShadowMap(World& world, const Light& light, const Camera& focus, float alpha);
    void UploadInstances();
    void PurgeMeshes();

    FontLibrary* fonts_ = nullptr;
    GlyphAtlas* atlas_ = nullptr;
    TextureCache* textures_ = nullptr;
    WorldShaders shaders_;
    GLuint instanceBuffer_ = 0, textVao_ = 0, textVbo_ = 0, white_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    static constexpr int kShadowSize = 1024;
    Matrix4x4 shadowMatrix_;
    bool shadows_ = false;
    Vector3 lightDir_, lightColor_;
    Color ambient_;
    ViewUniforms view_;
    Fog fog_;
    // The colour the whole screen holds while a camera's solid clear was not drawn over yet.
    bool solidValid_ = false;
    Color solid_;
    // Which view each program last had its uniforms for; bumped for every view drawn.
    uint64_t viewSerial_ = 0;
    uint64_t programView_[WorldShaders::kPrograms] = {};
    const WorldProgram* bound_ = nullptr;
    std::vector<Item> casters_;
    std::vector<Batch> casterBatches_;
    int screenW_ = 0, screenH_ = 0;
    // The GPU's copies of meshes, found by the mesh's address: slots in blocks that never move
    // (the frame's batches point at them), the free ones, and an index sorted by address. A mesh
    // seen for the first time takes a free slot: nothing is allocated unless more meshes are in
    // use at once than ever before.
    struct MeshKey {
        const Mesh* mesh;
        GpuMesh* gpu;
    };
    static constexpr std::size_t kMeshBlock = 256;
    std::vector<std::unique_ptr<GpuMesh[]>> meshBlocks_;
    std::vector<GpuMesh*> freeMeshes_;
    std::vector<MeshKey> meshIndex_;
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
