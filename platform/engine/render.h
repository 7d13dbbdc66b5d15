// Rendering as the game sees it: textures (screen captures and raw images, PNG encoding), materials,
// meshes built in code, and the scene components that put them on screen: mesh renderers, cameras,
// the directional light and world-space text. Nothing here needs a GPU: headless worlds hold the
// same components and the desktop backend draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core.h"
#include "platform/engine/gui.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// Screen and capture

// A rectangle of screen pixels, origin at the top left.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The size of the screen the world renders to, in pixels (the window's drawable size on the
// desktop, the configured size headless). Reads the current world.
namespace Screen {
int width();
int height();
float dpi();  // dots per inch
// The part of the screen that no notch, rounded corner or home indicator covers (the whole
// screen where nothing does): where buttons and texts belong, while the world fills the screen.
ScreenRect safeArea();
// Whether the screen should stay on without touches (during a run); the platform keeps it on
// while the game is in front, and lets it dim as usual otherwise.
bool keepAwake();
void SetKeepAwake(bool on);
}  // namespace Screen
// The safe area of `world`'s screen.
ScreenRect SafeAreaOf(World& world);

enum class TextureFormat : uint8_t { RGB24, RGBA32 };

// Pixels in memory, rows top to bottom. The renderer uploads it again whenever `version` changes.
class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGB24) { Resize(width, height, format); }
    void Resize(int width, int height, TextureFormat format);
    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int bytesPerPixel() const { return format_ == TextureFormat::RGB24 ? 3 : 4; }
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void MarkChanged() { ++version_; }
    // Drawn from a chain of halved copies where it is shown smaller than its size (no aliasing in
    // a scaled-down preview); the renderer makes the chain at each upload.
    bool mipChain() const { return mipChain_; }
    void SetMipChain(bool on) { mipChain_ = on; }
    // Marks the pixels changed after ReadPixels or direct edits, so the renderer uploads them.
    void Apply() { MarkChanged(); }
    uint32_t version() const { return version_; }
    // Copies `rect` of the current world's rendered screen into this texture with its top-left
    // corner at (destX, destY); parts outside the screen or the texture are skipped. Meaningful
    // at the end of a frame (a routine waiting for the end of the frame): the frame is complete
    // then, UI and labels included. Returns false when nothing could be copied.
    bool ReadPixels(const ScreenRect& rect, int destX, int destY);
    // PNG bytes of the picture; empty on failure.
    std::vector<uint8_t> EncodeToPNG() const;
    bool SavePNG(const std::string& path) const;

private:
    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::RGB24;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 0;
    bool mipChain_ = false;
};

// Reads `rect` of the world's rendered screen into `out`, resized to an RGB24 texture of the
// rectangle's size clipped to the screen. The desktop backend reads the frame it drew; headless,
// where nothing is drawn, the picture is what an empty frame shows: the clear colour of the first
// camera that clears with a solid colour (in render order), black without one. False when the
// rectangle and the screen do not overlap. `crop`, when given, is the part of the picture the
// caller keeps (screen coordinates, origin at the bottom left); the trace records it with the capture.
bool CaptureScreen(World& world, const ScreenRect& rect, Texture2D& out, const ScreenRect* crop = nullptr);

// ---------------------------------------------------------------------------------------------
// Materials

// How a material draws. Lit: diffuse under the directional light plus ambient. Unlit: flat
// colour. Transparent: unlit, alpha-blended, no depth writes, colour × tint. VertexColor: lit,
// the mesh's vertex colours × colour (voxel models).
enum class MaterialKind : uint8_t { Lit, Unlit, Transparent, VertexColor };

// A material: how a surface is drawn, with named colour properties ("_Color" is the main colour,
// "_TintColor" the tint of transparent effects) and named numbers ("_EdgeSoftness": a transparent
// fog plane fades in over this many world units of depth behind it, when its camera asks for
// soft edges; 0 keeps a hard edge). Shared by every renderer that uses it, unless a renderer made
// its own instance. A transparent material on the plane mesh makes that plane a fog plane: the
// camera draws everything beneath it mixed with its colour, and the plane where the sky shows.
class Material {
public:
    explicit Material(std::string name = "Material", MaterialKind kind = MaterialKind::Lit)
        : name_(std::move(name)), kind_(kind) {}
    const std::string& name() const { return name_; }
    MaterialKind kind() const { return kind_; }
    void SetKind(MaterialKind k) { kind_ = k; }
    bool transparent() const { return kind_ == MaterialKind::Transparent; }

    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    // White when the property was never set.
    Color GetColor(std::string_view property) const {
        for (const auto& p : colors_)
            if (p.name == property) return p.value;
        return Color::White();
    }
    void SetColor(std::string_view property, Color c) {
        for (auto& p : colors_)
            if (p.name == property) {
                p.value = c;
                return;
            }
        colors_.push_back({std::string(property), c});
    }
    bool HasProperty(std::string_view property) const {
        for (const auto& p : colors_)
            if (p.name == property) return true;
        for (const auto& p : floats_)
            if (p.name == property) return true;
        return false;
    }
    // 0 when the property was never set.
    float GetFloat(std::string_view property) const {
        for (const auto& p : floats_)
            if (p.name == property) return p.value;
        return 0.0f;
    }
    void SetFloat(std::string_view property, float v) {
        for (auto& p : floats_)
            if (p.name == property) {
                p.value = v;
                return;
            }
        floats_.push_back({std::string(property), v});
    }
    // Optional picture multiplied into the colour (uv of the mesh); none draws plain colour.
    const std::shared_ptr<const Texture2D>& mainTexture() const { return mainTexture_; }
    void SetMainTexture(std::shared_ptr<const Texture2D> t) { mainTexture_ = std::move(t); }

private:
    struct Property {
        std::string name;
        Color value;
    };
    struct FloatProperty {
        std::string name;
        float value;
    };
    std::string name_;
    MaterialKind kind_ = MaterialKind::Lit;
    std::vector<Property> colors_;
    std::vector<FloatProperty> floats_;
    std::shared_ptr<const Texture2D> mainTexture_;
};

using MaterialPtr = std::shared_ptr<Material>;

// ---------------------------------------------------------------------------------------------
// Meshes

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
    Color color = Color::White();
};

// One coloured box of a voxel model, in the model's units.
struct VoxelBox {
    Vector3 min, max;
    Color color = Color::White();
};

class Mesh;
using MeshPtr = std::shared_ptr<const Mesh>;

// Triangles (counter-clockwise seen from outside) with normals, uvs and vertex colours. Built in
// code; the shared primitives are made once and reused by every renderer.
class Mesh {
public:
    explicit Mesh(std::string name = "Mesh") : name_(std::move(name)) {}

    // The shared primitives, all centred on the origin:
    static MeshPtr Cube();      // 1 × 1 × 1
    static MeshPtr Plane();     // 1 × 1 in x and z, facing up (+y)
    static MeshPtr Quad();      // 1 × 1 in x and y, facing -z (towards a camera looking along +z)
    static MeshPtr Sphere();    // diameter 1
    static MeshPtr Cylinder();  // diameter 1, height 1 along y
    static MeshPtr Cone();      // base diameter 1 at y = -0.5, apex at y = 0.5
    // One mesh from coloured boxes, the colours in the vertices. Faces hidden by a neighbouring
    // box (one that covers them completely, face to face) are left out.
    static std::shared_ptr<Mesh> Voxels(const std::vector<VoxelBox>& boxes, std::string name = "Voxels");

    const std::string& name() const { return name_; }
    std::vector<MeshVertex>& vertices() { return vertices_; }
    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    std::vector<uint32_t>& indices() { return indices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    std::size_t triangleCount() const { return indices_.size() / 3; }
    // Recomputes the bounds and counts a change, so the renderer uploads the mesh again.
    void MarkChanged();
    uint32_t version() const { return version_; }
    const Bounds& bounds() const { return bounds_; }

    // Appends an axis-aligned box face by face (the faces whose bit is set: +x, -x, +y, -y, +z, -z).
    void AddBox(Vector3 min, Vector3 max, Color color, unsigned faceMask = 0x3f);

private:
    std::string name_;
    std::vector<MeshVertex> vertices_;
    std::vector<uint32_t> indices_;
    Bounds bounds_;
    uint32_t version_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Scene components

// Draws a mesh with a material at its object's transform, for every camera whose culling mask has
// the object's layer.
class MeshRenderer final : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(MeshPtr mesh, MaterialPtr material) : mesh_(std::move(mesh)), shared_(std::move(material)) {}

    const MeshPtr& mesh() const { return mesh_; }
    void SetMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }
    // The material shared with other renderers; setting it drops this renderer's own instance.
    const MaterialPtr& sharedMaterial() const { return shared_; }
    void SetSharedMaterial(MaterialPtr material) {
        shared_ = std::move(material);
        instance_.reset();
    }
    // This renderer's own material: a copy of the shared one made on first use, so changes to it
    // affect this renderer alone.
    Material& material();
    bool hasMaterialInstance() const { return instance_ != nullptr; }
    // What is drawn: the instance when there is one, else the shared material (may be none).
    const Material* activeMaterial() const { return instance_ ? instance_.get() : shared_.get(); }

    bool castShadows() const { return castShadows_; }
    void SetCastShadows(bool on) { castShadows_ = on; }
    // The mesh's bounds moved to the object's world transform.
    Bounds worldBounds() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderRegistry;
    void OnAttached() override;
    MeshPtr mesh_;
    MaterialPtr shared_;
    std::unique_ptr<Material> instance_;
    bool castShadows_ = true;
    int registryIndex_ = -1;
};

enum class CameraClearFlags : uint8_t { SolidColor, DepthOnly, Nothing };

// A view of the world. Cameras draw in order of `depth` (lowest first): a background camera
// clears and draws the backdrop, the main camera clears only depth and draws the world over it.
class Camera final : public Component {
public:
    Color backgroundColor = Color::Hex(0x31384a);
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    uint32_t cullingMask = 0xffffffffu;  // bit n draws layer n
    float depth = 0;                     // render order
    float fieldOfView = 60;              // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    // Soften where the world sinks into a fog plane (over its material's "_EdgeSoftness").
    bool depthTexture = false;

    // The first enabled camera tagged "MainCamera", else none.
    static Camera* main();

    // Width over height of the screen.
    float aspect() const;
    // World to camera space (the camera looks along its +z, y up).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // Screen pixels (origin top left) with z the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The ray from the camera through a screen pixel (origin top left), starting on the near plane.
    Ray ScreenPointToRay(Vector2 screen) const;
    // Whether the camera draws the object's layer.
    bool Sees(const GameObject& go) const { return (cullingMask >> (go.layer() & 31)) & 1u; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderRegistry;
    int registryIndex_ = -1;
};

enum class LightType : uint8_t { Directional };

// The sun: shines along its object's forward axis on the layers of its culling mask.
class Light final : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1;
    uint32_t cullingMask = 0xffffffffu;
    bool shadows = false;

    Vector3 direction() const { return transform().forward(); }
    bool Lights(const GameObject& go) const { return (cullingMask >> (go.layer() & 31)) & 1u; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderRegistry;
    int registryIndex_ = -1;
};

enum class FontStyle : uint8_t { Normal, Bold };

// Text in the world, on a quad in its object's x-y plane facing -z (read by a camera looking
// along +z), drawn unlit and double-sided. `characterSize` is the height of a line in world units.
class TextMesh final : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string_view t) {
        if (t != text_) {
            text_.assign(t);
            ++version_;
        }
    }
    float characterSize = 0.5f;
    Color color = Color::White();
    TextAnchor anchor = TextAnchor::MiddleCenter;  // which point of the text sits at the object
    FontStyle style = FontStyle::Bold;
    uint32_t version() const { return version_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderRegistry;
    void OnAttached() override;
    std::string text_;
    uint32_t version_ = 0;
    int registryIndex_ = -1;
};

// Scene-wide lighting of a world.
struct RenderSettings {
    Color ambientLight = Color(0.45f, 0.45f, 0.5f);
    // With a shadow-casting sun: shadows are drawn this far (world units) around the point the
    // main camera looks at.
    float shadowDistance = 20;
    static RenderSettings& Of(World& world);
};

}  // namespace sb
