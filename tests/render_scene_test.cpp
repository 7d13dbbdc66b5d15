// The scene side of rendering without a GPU: projection conventions, primitive winding, voxel
// merging, material instances, which components the renderer sees, and headless capture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render_registry.h"
#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "platform/engine/physics.h"

namespace {

using sb::Camera;
using sb::Color;
using sb::GameObject;
using sb::Mesh;
using sb::MeshRenderer;
using sb::Quaternion;
using sb::Vector2;
using sb::Vector3;
using sb::World;

sb::ApplicationInfo Portrait() {
    // The centre of this screen is (270, 480), which the projection checks rely on.
    sb::ApplicationInfo info;
    info.screenWidth = 540;
    info.screenHeight = 960;
    return info;
}

// Angles are in degrees, and a pitch of 90 looks straight down. The default tag makes the camera
// eligible for Camera::main(). The world owns the object, so a caller that wants it gone destroys
// its game object.
Camera& MakeCamera(World& w, Vector3 pos, Vector3 euler, const char* tag = "MainCamera") {
    GameObject& go = w.CreateObject("Camera");
    go.SetTag(tag);
    go.transform().SetPosition(pos);
    go.transform().SetEulerAngles(euler);
    return go.AddComponent<Camera>();
}

// Each case projects a point to a pixel, casts a ray back through that pixel and measures how far
// the ray misses the point. An error in only one of the two conversions therefore shows.
TEST(RenderScene, ProjectionRoundTripsThroughTheScreen) {
    World w(Portrait());
    struct Case {
        Vector3 camPos, camEuler, point;
    };
    const Case cases[] = {
        {{0, 0, -10}, {0, 0, 0}, {0, 0, 0}},        // straight ahead
        {{0, 0, -10}, {0, 0, 0}, {2, 1, 3}},        // up and to the right
        {{3, 8, -6}, {40, 30, 0}, {4, 0, 5}},       // a follow camera looking down at the track
        {{0, 5, 0}, {90, 0, 0}, {1.5f, 0, -2.0f}},  // looking straight down
    };
    for (const Case& c : cases) {
        const Camera& cam = MakeCamera(w, c.camPos, c.camEuler);
        const Vector3 s = cam.WorldToScreenPoint(c.point);
        EXPECT_GT(s.z, 0) << "in front of the camera";
        const sb::Ray ray = cam.ScreenPointToRay({s.x, s.y});
        // The ray through the projected pixel passes through the point.
        const Vector3 to = c.point - ray.origin;
        // The dot product is the distance along the ray to the spot nearest the point, given a
        // direction of unit length. What remains between that spot and the point is the sideways
        // miss.
        const float along = Vector3::Dot(to, ray.direction);
        EXPECT_LT((ray.GetPoint(along) - c.point).Length(), 1e-3f) << c.point.x << "," << c.point.y;
        w.Destroy(&cam.gameObject());
    }
    // Screen conventions: centre ahead, +x to the right, +y upwards on a top-left-origin screen.
    const Camera& cam = MakeCamera(w, {0, 0, -10}, {0, 0, 0});
    // The z of a screen point is the distance ahead of the camera: from z = -10 to the origin is
    // 10.
    const Vector3 centre = cam.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 270, 1e-3);
    EXPECT_NEAR(centre.y, 480, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-4);
    const Vector3 right = cam.WorldToScreenPoint({1, 1, 0});
    EXPECT_GT(right.x, centre.x);
    EXPECT_LT(right.y, centre.y);
    // The vertical field of view spans the screen's height at the near-plane's distance ratio.
    const float halfHeight = 10 * std::tan(30 * sb::kDeg2Rad);
    // Half the vertical field of view is 30 degrees, so at distance 10 the visible half height is
    // 10 * tan(30), about 5.77. A point that high lands on the top edge, where y is 0.
    EXPECT_NEAR(cam.WorldToScreenPoint({0, halfHeight, 0}).y, 0, 0.05);
}

// Front faces must read counter-clockwise on screen (what the GPU keeps with back-face culling),
// for every primitive seen from several sides.
TEST(RenderScene, PrimitivesFaceOutwardsOnScreen) {
    World w(Portrait());
    // The two voxel boxes form a step: the second is half as tall, so it covers only part of the
    // first one's face at x = 0.
    const std::pair<const char*, sb::MeshPtr> meshes[] = {
        {"cube", Mesh::Cube()},
        {"plane", Mesh::Plane()},
        {"quad", Mesh::Quad()},
        {"sphere", Mesh::Sphere()},
        {"cylinder", Mesh::Cylinder()},
        {"cone", Mesh::Cone()},
        {"voxels", Mesh::Voxels({{{-0.5f, -0.5f, -0.5f}, {0, 0.5f, 0.5f}, Color::White()},
                                 {{0, -0.5f, -0.5f}, {0.5f, 0, 0.5f}, Color::White()}})},
    };
    // Each view is a position and the angles that aim it roughly at the origin. From (6, 2, 0),
    // yaw 270 looks along -x and pitch 18 is close to atan(2 / 6).
    const std::pair<Vector3, Vector3> views[] = {
        {{0, 0, -6}, {0, 0, 0}}, {{0, 6, 0}, {90, 0, 0}}, {{6, 2, 0}, {18, 270, 0}}, {{-3, 4, 5}, {35, 150, 0}}};
    for (const auto& [name, mesh] : meshes) {
        ASSERT_FALSE(mesh->indices().empty()) << name;
        for (const auto& [pos, euler] : views) {
            const Camera& cam = MakeCamera(w, pos, euler);
            int front = 0;
            const auto& v = mesh->vertices();
            const auto& ix = mesh->indices();
            for (std::size_t t = 0; t + 2 < ix.size(); t += 3) {
                const Vector3 a = v[ix[t]].position, b = v[ix[t + 1]].position, c = v[ix[t + 2]].position;
                // The outward direction comes from the vertex normals and not from the index
                // order, so it can be held against the winding. Computing it from the corners'
                // cross product would make the check circular.
                const Vector3 n = (v[ix[t]].normal + v[ix[t + 1]].normal + v[ix[t + 2]].normal).Normalized();
                const float facing = Vector3::Dot(n, (pos - (a + b + c) / 3.0f).Normalized());
                // Below 0.05 the view is within about 3 degrees of edge-on, where an averaged
                // normal on a curved shape can disagree with the flat triangle about which side is
                // seen.
                if (std::fabs(facing) < 0.05f) continue;  // edge-on: either way
                // For example, corners at (0,0), (1,0) and (0,-1), the last one higher on screen,
                // give 1 * 1 - 0 * 0 = 1 below, so they read counter-clockwise. The value is twice
                // the triangle's area.
                const Vector3 sa = cam.WorldToScreenPoint(a), sb = cam.WorldToScreenPoint(b),
                              sc = cam.WorldToScreenPoint(c);
                // Signed area with y flipped to point up: positive is counter-clockwise.
                const float area = (sb.x - sa.x) * (-(sc.y - sa.y)) - (-(sb.y - sa.y)) * (sc.x - sa.x);
                if (std::fabs(area) < 1e-4f) continue;
                // Both directions are checked: triangles facing away must read clockwise, or
                // culling would keep them.
                EXPECT_EQ(area > 0, facing > 0)
                    << name << " triangle " << t / 3 << " from " << pos.x << "," << pos.y << "," << pos.z;
                front += facing > 0;
            }
            // A solid seen from outside shows at least one front face, while a flat shape may show
            // none from the side or from behind. The names become std::string because comparing
            // the char pointers would compare addresses.
            if (std::string(name) != "plane" && std::string(name) != "quad") {
                EXPECT_GT(front, 0) << name;
            }
            w.Destroy(&cam.gameObject());
        }
    }
}

TEST(RenderScene, VoxelsDropOnlyTheFacesThatANeighbourCovers) {
    const Color red = Color::Hex(0xff0000), blue = Color::Hex(0x0000ff);
    struct Case {
        const char* what;
        std::vector<sb::VoxelBox> boxes;
        // The number of faces left after merging, out of six for each box.
        std::size_t quads;
    };
    // A face goes only when a neighbour covers it completely. Two equal boxes lose one each, 12 -
    // 2 = 10; the small box against the big one loses only its own, 12 - 1 = 11; the row of three
    // loses two at each of its two joints, 18 - 4 = 14.
    const Case cases[] = {
        {"one box", {{{0, 0, 0}, {1, 1, 1}, red}}, 6},
        {"two face to face", {{{0, 0, 0}, {1, 1, 1}, red}, {{1, 0, 0}, {2, 1, 1}, blue}}, 10},
        // The small box's face is covered by the big one; the big face is only partly covered.
        {"small against big", {{{0, 0, 0}, {2, 2, 2}, red}, {{2, 0, 0}, {3, 1, 1}, blue}}, 11},
        {"apart by a gap", {{{0, 0, 0}, {1, 1, 1}, red}, {{1.5f, 0, 0}, {2.5f, 1, 1}, blue}}, 12},
        {"a row of three", {{{0, 0, 0}, {1, 1, 1}, red}, {{1, 0, 0}, {2, 1, 1}, red}, {{2, 0, 0}, {3, 1, 1}, red}}, 14},
    };
    for (const Case& c : cases) {
        const auto mesh = Mesh::Voxels(c.boxes);
        // Each remaining face is two triangles over four vertices of its own. Corners are not
        // shared between faces.
        EXPECT_EQ(mesh->triangleCount(), c.quads * 2) << c.what;
        EXPECT_EQ(mesh->vertices().size(), c.quads * 4) << c.what;
    }
    // The pair meets at x = 1, and each box keeps five faces of four vertices, hence 20 of each
    // colour. The x checks show that no vertex took its neighbour's colour.
    const auto pair = Mesh::Voxels(cases[1].boxes);
    int reds = 0, blues = 0;
    for (const auto& v : pair->vertices()) {
        if (v.color == red) {
            EXPECT_LE(v.position.x, 1.0f);
            ++reds;
        }
        if (v.color == blue) {
            EXPECT_GE(v.position.x, 1.0f);
            ++blues;
        }
    }
    EXPECT_EQ(reds, 20);
    EXPECT_EQ(blues, 20);
    EXPECT_EQ(pair->bounds().min, (Vector3{0, 0, 0}));
    EXPECT_EQ(pair->bounds().max, (Vector3{2, 1, 1}));
}

// A renderer draws with the shared material until material() is called, which gives it a copy of
// its own. Edits to the copy must not reach the other users of the shared one.
TEST(RenderScene, MaterialInstancesLeaveTheSharedMaterialAlone) {
    World w(Portrait());
    auto shared = std::make_shared<sb::Material>("Track", sb::MaterialKind::Lit);
    shared->SetColor(Color::Hex(0x336699));
    MeshRenderer& a = w.CreateObject("A").AddComponent<MeshRenderer>(Mesh::Cube(), shared);
    MeshRenderer& b = w.CreateObject("B").AddComponent<MeshRenderer>(Mesh::Cube(), shared);
    EXPECT_EQ(a.activeMaterial(), shared.get());
    a.material().SetColor(Color::Hex(0xff0000));
    // This call returns the same copy as the line before: the red set there is still present when
    // it is checked below.
    a.material().SetColor("_TintColor", Color(1, 1, 1, 0.5f));
    EXPECT_EQ(shared->color(), Color::Hex(0x336699));
    EXPECT_FALSE(shared->HasProperty("_TintColor"));
    EXPECT_EQ(a.activeMaterial()->color(), Color::Hex(0xff0000));
    EXPECT_EQ(b.activeMaterial()->color(), Color::Hex(0x336699));
    EXPECT_EQ(a.material().kind(), sb::MaterialKind::Lit) << "the instance copies the kind";
    // Assigning a shared material drops the renderer's own copy along with its edits, so the
    // original colour is back.
    a.SetSharedMaterial(shared);
    EXPECT_FALSE(a.hasMaterialInstance());
    EXPECT_EQ(a.activeMaterial()->color(), Color::Hex(0x336699));
    // Named numbers default to 0 and are kept per material.
    EXPECT_EQ(shared->GetFloat("_EdgeSoftness"), 0.0f);
    // The second renderer never asked for a copy, so a change to the shared material is visible
    // through it at once.
    shared->SetFloat("_EdgeSoftness", 0.75f);
    EXPECT_EQ(b.activeMaterial()->GetFloat("_EdgeSoftness"), 0.75f);
}

TEST(RenderScene, TheRendererSeesOnlyActiveEnabledComponents) {
    World w(Portrait());
    auto& reg = sb::RenderRegistry::Of(w);
    GameObject& a = w.CreateObject("A");
    // These renderers have no material, yet they are listed: the registry goes by active and
    // enabled state alone.
    MeshRenderer& ra = a.AddComponent<MeshRenderer>(Mesh::Cube(), nullptr);
    GameObject& b = w.CreateObject("B");
    MeshRenderer& rb = b.AddComponent<MeshRenderer>(Mesh::Cube(), nullptr);
    GameObject& c = w.CreateObject("C");
    c.AddComponent<MeshRenderer>(Mesh::Cube(), nullptr);
    // The list is read again on each call, since it changes with every switch below.
    auto has = [&](const MeshRenderer* r) {
        for (const MeshRenderer* x : reg.renderers())
            if (x == r) return true;
        return false;
    };
    ASSERT_EQ(reg.renderers().size(), 3u);
    // Two separate ways to leave the list: the first object goes inactive as a whole, the second
    // keeps its object active and only disables the component.
    a.SetActive(false);
    rb.SetEnabled(false);
    EXPECT_FALSE(has(&ra));
    EXPECT_FALSE(has(&rb));
    EXPECT_EQ(reg.renderers().size(), 1u);
    // The registry is read straight after this call, so a destroyed object's renderer must leave
    // the list at once and not at the next frame.
    w.Destroy(&c);
    EXPECT_TRUE(reg.renderers().empty());
    a.SetActive(true);
    rb.SetEnabled(true);
    EXPECT_TRUE(has(&ra));
    EXPECT_TRUE(has(&rb));

    // Cameras: the main one by tag; render order by depth; layers by mask.
    Camera& back = MakeCamera(w, {}, {}, "Untagged");
    back.depth = -1;
    Camera& main = MakeCamera(w, {}, {}, "MainCamera");
    main.depth = 0;
    // Created last but with the lowest depth, so an order by creation would fail: the expected
    // sequence is -5, -1, 0.
    Camera& overlay = MakeCamera(w, {}, {}, "Untagged");
    overlay.depth = -5;
    EXPECT_EQ(Camera::main(), &main);
    std::vector<Camera*> order;
    reg.CamerasInRenderOrder(order);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &overlay);
    EXPECT_EQ(order[1], &back);
    EXPECT_EQ(order[2], &main);
    main.SetEnabled(false);
    // A disabled camera does not count as the main one, and no other camera takes its place while
    // none of them carries the tag.
    EXPECT_EQ(Camera::main(), nullptr);
    // Bit n of the mask stands for layer n, so this camera sees layer 8 alone. The first object
    // stayed on its default layer and is left out.
    main.cullingMask = 1u << 8;
    b.SetLayer(8);
    EXPECT_TRUE(main.Sees(b));
    EXPECT_FALSE(main.Sees(a));
}

// Without a GPU a capture is filled with a background colour only. It comes from the first camera
// in render order that clears to a solid colour, or is black when there is no camera.
TEST(RenderScene, HeadlessCaptureShowsTheFirstSolidClear) {
    World w(Portrait());
    sb::Texture2D shot;
    ASSERT_TRUE(sb::CaptureScreen(w, {0, 0, 540, 960}, shot));
    EXPECT_EQ(shot.width(), 540);
    EXPECT_EQ(shot.height(), 960);
    EXPECT_EQ(shot.format(), sb::TextureFormat::RGB24);
    EXPECT_EQ(shot.pixels()[0], 0) << "black without a camera";

    Camera& main = MakeCamera(w, {}, {});
    // The main camera clears depth only, so its green must not appear. The lower camera's colour
    // is expected instead.
    main.clearFlags = sb::CameraClearFlags::DepthOnly;
    main.backgroundColor = Color::Hex(0x00ff00);
    Camera& back = MakeCamera(w, {}, {}, "Untagged");
    back.depth = -1;
    back.backgroundColor = Color::Hex(0x102030);
    // A rectangle reaching past the screen is clipped to it.
    ASSERT_TRUE(sb::CaptureScreen(w, {500, 900, 100, 100}, shot));
    // From x = 500 only 40 of the 100 columns lie on a screen 540 wide, and from y = 900 only 60
    // rows of 960. The texture takes the clipped size.
    EXPECT_EQ(shot.width(), 40);
    EXPECT_EQ(shot.height(), 60);
    // RGB24 holds three bytes for each pixel, so the index moves by three.
    for (std::size_t i = 0; i < shot.pixels().size(); i += 3) {
        ASSERT_EQ(shot.pixels()[i], 0x10);
        ASSERT_EQ(shot.pixels()[i + 1], 0x20);
        ASSERT_EQ(shot.pixels()[i + 2], 0x30);
    }
    // A rectangle wholly off the screen, or one with no width, leaves nothing to copy and is
    // reported as failure.
    EXPECT_FALSE(sb::CaptureScreen(w, {600, 0, 10, 10}, shot));
    EXPECT_FALSE(sb::CaptureScreen(w, {0, 0, 0, 10}, shot));

    // ReadPixels copies into an existing texture at an offset and keeps the rest.
    sb::Texture2D tex(8, 8, sb::TextureFormat::RGBA32);
    const uint32_t before = tex.version();
    // The rectangle spans columns -2 to 1 and is written from (1, 1). Its two columns off the
    // screen would land on x = 1 and 2, which keep their old value; x = 3 and 4 are written, on
    // rows 1 to 4.
    ASSERT_TRUE(tex.ReadPixels({-2, 0, 4, 4}, 1, 1));  // two columns left of the screen are skipped
    tex.Apply();
    EXPECT_NE(tex.version(), before);
    // Reads the red byte of a pixel: four bytes each, eight pixels to a row, so (3, 1) is at (8 +
    // 3) * 4 = 44.
    auto px = [&](int x, int y) { return tex.pixels()[(static_cast<std::size_t>(y) * 8 + x) * 4]; };
    EXPECT_EQ(px(1, 1), 0) << "left of the screen: untouched";
    EXPECT_EQ(px(3, 1), 0x10);
    EXPECT_EQ(px(4, 4), 0x10);
    EXPECT_EQ(px(5, 1), 0) << "past the rectangle: untouched";
    EXPECT_EQ(px(3, 5), 0);
    EXPECT_EQ(sb::Screen::width(), 540);
    EXPECT_EQ(sb::Screen::height(), 960);
}

// A body moving steadily under a 50 Hz physics step is drawn advancing smoothly at display rates
// that do not divide the step: every frame moves it by about speed x frame time, never back.
TEST(RenderScene, PhysicsMotionIsDrawnSmoothlyBetweenSteps) {
    // Against a step of 0.02 s, 60 and 144 Hz have frames in which no step runs, while at 30 Hz a
    // frame covers one or two.
    for (const double hz : {60.0, 144.0, 30.0}) {
        World w(Portrait());
        GameObject& go = w.CreateObject("Body");
        sb::Rigidbody& body = go.AddComponent<sb::Rigidbody>();
        // With gravity and drag off the velocity stays constant, so each drawn frame should
        // advance by the same distance.
        body.SetUseGravity(false);
        body.SetDrag(0);
        go.AddComponent<sb::BoxCollider>();
        const float speed = 3.0f;
        body.SetVelocity({speed, 0, 0});
        GameObject& child = w.CreateObject("Child", &go.transform());
        child.transform().SetLocalPosition({0, 1, 0});
        const double dt = 1.0 / hz;
        for (int i = 0; i < 20; ++i) w.Frame(dt);  // warm up
        float lastX = 0;
        float worstStep = 0, bestStep = 1e9f;
        for (int i = 0; i < 60; ++i) {
            w.Frame(dt);
            // The fraction between two physics steps at which to draw. It changes with every
            // frame, so it is read again after each one.
            const float alpha = sb::WorldTestHook::PhysicsAlpha(w);
            Vector3 p, cp;
            Quaternion q, cq;
            sb::RenderPose(w, go.transform(), alpha, p, q);
            sb::RenderPose(w, child.transform(), alpha, cp, cq);
            // The child has no body of its own, so it must follow its parent's blended pose. Using
            // its plain transform would make it jitter against the parent.
            EXPECT_NEAR(cp.x, p.x, 1e-4) << "a child is drawn with its body";
            EXPECT_NEAR(cp.y, p.y + 1, 1e-4);
            // Drawn no further than the simulation and at most one step behind it.
            EXPECT_LE(p.x, go.transform().position().x + 1e-4f) << hz;
            // One step moves the body 3 * 0.02 = 0.06 units, which is the furthest the drawn pose
            // may trail.
            EXPECT_GE(p.x, go.transform().position().x - speed * 0.02f - 1e-4f) << hz;
            if (i > 0) {
                const float step = p.x - lastX;
                // The largest and smallest advance are kept because an average would hide stutter:
                // drawn without blending at 60 Hz, the body would move 0.06 in some frames and 0
                // in others.
                worstStep = std::max(worstStep, step);
                bestStep = std::min(bestStep, step);
            }
            lastX = p.x;
        }
        // At 60 Hz this is 3 / 60 = 0.05 units a frame, and both extremes must lie within 5 % of
        // it.
        const float expected = speed * static_cast<float>(dt);
        EXPECT_NEAR(bestStep, expected, expected * 0.05f) << hz << " Hz";
        EXPECT_NEAR(worstStep, expected, expected * 0.05f) << hz << " Hz";
    }
}

}  // namespace
