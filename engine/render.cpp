// The scene side of rendering: camera projection, component registration, the screen
// size and screen capture (read from the backend, or an empty frame headless).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render_registry.h"
#include "platform/trace.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// Screen

namespace Screen {
namespace {
// The screen is the running world's: a read with none current is a programmer error (release
// builds answer with nothing).
World* CurrentWorld() {
    World* w = World::CurrentOrNull();
    SB_ASSERT(w, "the screen is read with no world current");
    return w;
}
}  // namespace
int width() {
    World* w = CurrentWorld();
    return w ? w->app().screenWidth() : 0;
}
int height() {
    World* w = CurrentWorld();
    return w ? w->app().screenHeight() : 0;
}
float dpi() {
    World* w = CurrentWorld();
    return w ? w->app().info().screenDpi : 0;
}
ScreenRect safeArea() {
    World* w = CurrentWorld();
    return w ? SafeAreaOf(*w) : ScreenRect{};
}
bool keepAwake() {
    World* w = CurrentWorld();
    return w && w->app().keepAwake();
}
void SetKeepAwake(bool on) {
    if (World* w = CurrentWorld()) w->app().SetKeepAwake(on);
}
}  // namespace Screen

// The two insets of an axis are clamped in turn: the first may take all but one pixel, and the
// second only what the first left over.
ScreenRect SafeAreaOf(World& world) {
    const ApplicationInfo& info = world.app().info();
    // A negative size counts as 0. The upper bounds below are held at 0 or more as well, because
    // std::clamp is undefined when its upper bound lies under its lower one.
    const int width = std::max(0, info.screenWidth), height = std::max(0, info.screenHeight);
    // Insets that do not fit (negative, or meeting each other) leave at least one pixel's column
    // or row in the middle, never a rectangle outside the screen.
    const int left = std::clamp(info.safeInsets.left, 0, std::max(0, width - 1));
    // With width 100, left 80 and right 50, left stays 80 and right is cut to 100 - 1 - 80 = 19,
    // which leaves a column one pixel wide. With width 0 both become 0 and the area is empty.
    const int right = std::clamp(info.safeInsets.right, 0, std::max(0, width - 1 - left));
    const int top = std::clamp(info.safeInsets.top, 0, std::max(0, height - 1));
    const int bottom = std::clamp(info.safeInsets.bottom, 0, std::max(0, height - 1 - top));
    return {left, top, width - left - right, height - top - bottom};
}

// Physics is asked first. When it returns false, `pos` and `rot` are both taken from the transform
// and `alpha` plays no part.
void RenderPose(World& world, const Transform& t, float alpha, Vector3& pos, Quaternion& rot) {
    if (world.physics().InterpolatedPose(t, alpha, pos, rot)) return;
    pos = t.position();
    rot = t.rotation();
}

RenderSettings& RenderSettings::Of(World& world) { return RenderRegistry::Of(world).settings; }

// Fills `out` from scratch, so a caller that keeps the same vector also keeps its capacity. The
// strict `<` in the sort preserves enabling order among equal depths: A, B, C with depths 1, 0, 0
// become B, A, C and then B, C, A.
void RenderRegistry::CamerasInRenderOrder(std::vector<Camera*>& out) const {
    out.clear();
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled()) out.push_back(c);
    // Insertion sort: stable, and unlike std::stable_sort it never allocates (cameras are few).
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

// ---------------------------------------------------------------------------------------------
// Components

Material& MeshRenderer::material() {
    // The instance is built on the first call, from the shared material if there is one, and later
    // calls return that same object. Calling this merely to read a value therefore still creates
    // an instance.
    if (!instance_) {
        instance_ = shared_ ? std::make_unique<Material>(*shared_) : std::make_unique<Material>();
    }
    return *instance_;
}

// Transforms all eight corners of the mesh's box and encloses them, since under rotation any
// corner can become the extreme one. The result is aligned to the world axes and may be larger
// than the rotated mesh needs.
Bounds MeshRenderer::worldBounds() const {
    const Transform& t = transform();
    // Without a mesh the bounds are a box of zero size at the object's position.
    if (!mesh_) {
        const Vector3 p = t.position();
        return {p, p};
    }
    const Matrix4x4 m = Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale());
    const Bounds& b = mesh_->bounds();
    // Starts inside out, with min above max, so that the first corner replaces both.
    Bounds out{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int i = 0; i < 8; ++i) {
        // The three low bits of `i` choose max or min for x, y and z: i = 5 (binary 101) gives
        // max.x, min.y, max.z.
        const Vector3 c{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
        const Vector3 w = m.MultiplyPoint(c);
        out.min = {std::min(out.min.x, w.x), std::min(out.min.y, w.y), std::min(out.min.z, w.z)};
        out.max = {std::max(out.max.x, w.x), std::max(out.max.y, w.y), std::max(out.max.z, w.z)};
    }
    return out;
}

void MeshRenderer::OnAttached() { RenderRegistry::Of(world()).Made(*this); }
void MeshRenderer::OnEnabled() { RenderRegistry::Of(world()).Add(*this); }
void MeshRenderer::OnDisabled() { RenderRegistry::Of(world()).Remove(*this); }
// Cameras and lights announce no OnAttached, unlike renderers and texts: the registry reserves no
// room for them, so enabling one may grow its list.
void Camera::OnEnabled() { RenderRegistry::Of(world()).Add(*this); }
void Camera::OnDisabled() { RenderRegistry::Of(world()).Remove(*this); }
void Light::OnEnabled() { RenderRegistry::Of(world()).Add(*this); }
void Light::OnDisabled() { RenderRegistry::Of(world()).Remove(*this); }
void TextMesh::OnAttached() { RenderRegistry::Of(world()).Made(*this); }
void TextMesh::OnEnabled() { RenderRegistry::Of(world()).Add(*this); }
void TextMesh::OnDisabled() { RenderRegistry::Of(world()).Remove(*this); }

// Searches in enabling order, not by depth: of two active cameras with the tag, the one enabled
// earlier wins. Disabling and enabling a camera again moves it to the end of that order. Null
// means no camera qualifies.
Camera* Camera::main() {
    World* w = World::CurrentOrNull();
    SB_ASSERT(w, "Camera::main with no world current");
    if (!w) return nullptr;
    for (Camera* c : RenderRegistry::Of(*w).cameras())
        if (c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

// Both sizes are cast before dividing, as integer division would turn 1920 / 1080 into 1. A screen
// without height gives 1, which avoids a division by zero.
float Camera::aspect() const {
    Application& app = world().app();
    return app.screenHeight() > 0 ? static_cast<float>(app.screenWidth()) / static_cast<float>(app.screenHeight())
                                  : 1.0f;
}

// The scale is fixed at one instead of taken from the transform, so a scaled camera object does
// not scale what it sees.
Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    return orthographic ? Matrix4x4::Orthographic(orthographicSize, aspect(), nearClipPlane, farClipPlane)
                        : Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

// On an 800 by 600 screen, ndc (0, 0) lands on (400, 300). The y axis is flipped: ndc.y = 1 gives
// 0 and -1 gives the full height. The returned z is the camera-space depth, not ndc.z, and points
// behind the camera are not rejected here.
Vector3 Camera::WorldToScreenPoint(Vector3 p) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint(p);
    const Vector3 ndc = projectionMatrix().MultiplyPoint(view);
    Application& app = world().app();
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(app.screenWidth()),
            (1.0f - ndc.y) * 0.5f * static_cast<float>(app.screenHeight()), view.z};
}

// Undoes the mapping of WorldToScreenPoint for two depths, -1 and 1, and joins the results. The
// ray thus starts at the unprojected near point, not at the camera's position. On 800 by 600,
// (200, 150) becomes nx = 0.25 * 2 - 1 = -0.5 and ny = 1 - 0.5 = 0.5.
Ray Camera::ScreenPointToRay(Vector2 s) const {
    Application& app = world().app();
    // A screen size of 0 is replaced by 1 because both values are divisors below.
    const float w = app.screenWidth() > 0 ? static_cast<float>(app.screenWidth()) : 1.0f;
    const float h = app.screenHeight() > 0 ? static_cast<float>(app.screenHeight()) : 1.0f;
    const float nx = s.x / w * 2.0f - 1.0f, ny = 1.0f - s.y / h * 2.0f;
    const Matrix4x4 inv = (projectionMatrix() * worldToCameraMatrix()).Inverse();
    const Vector3 nearP = inv.MultiplyPoint({nx, ny, -1.0f});
    const Vector3 farP = inv.MultiplyPoint({nx, ny, 1.0f});
    return {nearP, (farP - nearP).Normalized()};
}

// ---------------------------------------------------------------------------------------------
// Capture

bool CaptureScreen(World& world, const ScreenRect& rect, Texture2D& out, const ScreenRect* crop) {
    const int sw = world.app().screenWidth(), sh = world.app().screenHeight();
    // The rectangle is cut to the screen: x = -10 with width 50 on a wide enough screen gives x0 =
    // 0 and x1 = 40, so the picture is 40 wide and not 50.
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, sw), y1 = std::min(rect.y + rect.height, sh);
    // Nothing of the rectangle is on the screen. `out` has not been touched yet, so it keeps its
    // old picture.
    if (x1 <= x0 || y1 <= y0) return false;
    const ScreenRect clipped{x0, y0, x1 - x0, y1 - y0};
    out.Resize(clipped.width, clipped.height, TextureFormat::RGB24);
    Backend* backend = InternalsOf(world).services().backend();
    if (!backend || !backend->ReadScreen(world, clipped, out)) {
        // Nothing was drawn: the frame shows the first solid clear.
        // The first solid-clearing camera in render order (lowest depth, then enabling order),
        // found without a list: capture runs in the steady state of a run.
        Color c = Color::Black();
        // The strict depth comparison below keeps the earlier enabled camera on a tie, matching
        // CamerasInRenderOrder. If none qualifies, the fill stays black.
        const Camera* first = nullptr;
        for (const Camera* cam : RenderRegistry::Of(world).cameras())
            if (cam->isActiveAndEnabled() && cam->clearFlags == CameraClearFlags::SolidColor &&
                (!first || cam->depth < first->depth))
                first = cam;
        if (first) c = first->backgroundColor;
        // Clamping first keeps the rounded value within 0 to 255, so the cast cannot wrap: 0.5
        // gives 127.5, which lround takes to 128.
        const uint8_t rgb[3] = {static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255.0f)),
                                static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255.0f)),
                                static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255.0f))};
        // One pixel, then the filled part copied onto the rest, doubling each time.
        std::vector<uint8_t>& px = out.pixels();
        const std::size_t total = px.size() / 3 * 3;
        if (total > 0) std::memcpy(px.data(), rgb, 3);
        // `n` never exceeds `done`, so source and target do not overlap, as memcpy requires. Five
        // pixels (15 bytes) fill as 3, 6, 12, 15, and each step stays on a pixel boundary.
        for (std::size_t done = 3; done < total;) {
            const std::size_t n = std::min(done, total - done);
            std::memcpy(px.data() + done, px.data(), n);
            done += n;
        }
    }
    out.MarkChanged();
    // `crop` only adds fields to the trace; it does not change which pixels are captured.
    if (Tracing()) {
        if (crop)
            Trace("screenshot.taken", {{"width", clipped.width},
                                       {"height", clipped.height},
                                       {"cropX", crop->x},
                                       {"cropY", crop->y},
                                       {"cropWidth", crop->width},
                                       {"cropHeight", crop->height}});
        else
            Trace("screenshot.taken", {{"width", clipped.width}, {"height", clipped.height}});
    }
    return true;
}

// Captures into a temporary texture, then copies the pixels that fall inside this one. True means
// at least one pixel was written; false leaves the pixels as they were.
bool Texture2D::ReadPixels(const ScreenRect& rect, int destX, int destY) {
    World* w = World::CurrentOrNull();
    SB_ASSERT(w, "ReadPixels with no world current");
    if (!w || width_ == 0 || height_ == 0) return false;
    Texture2D shot;
    if (!CaptureScreen(*w, rect, shot)) return false;
    // Where the captured picture starts relative to the asked rectangle (clipped to the screen).
    const int offX = std::max(rect.x, 0) - rect.x, offY = std::max(rect.y, 0) - rect.y;
    const int bpp = bytesPerPixel();
    bool any = false;
    for (int y = 0; y < shot.height(); ++y) {
        // The offset keeps pixels in place when the rectangle began off screen: with rect.y = -10
        // and destY = 5, offY is 10 and the first captured row goes to row 15.
        const int ty = destY + offY + y;
        if (ty < 0 || ty >= height_) continue;
        for (int x = 0; x < shot.width(); ++x) {
            const int tx = destX + offX + x;
            if (tx < 0 || tx >= width_) continue;
            // The capture is RGB24, hence the fixed 3 here, while the target steps by its own
            // `bpp`.
            const uint8_t* s = &shot.pixels()[(static_cast<std::size_t>(y) * shot.width() + x) * 3];
            uint8_t* d = &pixels_[(static_cast<std::size_t>(ty) * width_ + tx) * bpp];
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            // The capture carries no alpha, so a four-byte target is made opaque.
            if (bpp == 4) d[3] = 255;
            any = true;
        }
    }
    return any;
}

}  // namespace sb
