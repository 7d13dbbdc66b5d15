// The world renderer's shader variants on real GL (SDL's offscreen driver), in process: surfaces
// drawn by the variant that drops no pixel and by the one that drops the see-through ones side by
// side, with and without the fog plane over them, and vertex colours that vary over a triangle
// still blended across it (only a colour that is the same at every corner goes uninterpolated).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/routine.h"
#include "tests/gl_window.h"
#if SB_HAVE_DESKTOP
#include "engine/sdl/desktop.h"
#endif

namespace {

using sbtest::At;
using sbtest::Near;
using sbtest::Rgb;

constexpr int kW = 200, kH = 100;

TEST(WorldVariants, OpaqueSurfacesDropOnlyTheirSeeThroughPixelsAndTakeTheFog) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    sbtest::GlWorld scene(kW, kH, "sb-world-variants-");
    sb::World& world = scene.world;
    sb::Camera& cam = scene.camera;
    cam.transform().SetPosition({0, 0, -10});
    cam.backgroundColor = sb::Color::Hex(0x000000);

    // Cubes across the screen, at the projected pixels: unlit opaque red (drops nothing), unlit
    // green at alpha 0 (every pixel dropped), lit at alpha 0 (dropped too), and unlit blue beneath
    // the fog plane (fogged).
    struct Cube {
        float x, y;
        sb::MaterialKind kind;
        sb::Color color;
    };
    const Cube cubes[] = {{25, 30, sb::MaterialKind::Unlit, sb::Color(1, 0, 0, 1)},
                          {75, 30, sb::MaterialKind::Unlit, sb::Color(0, 1, 0, 0)},
                          {125, 30, sb::MaterialKind::Lit, sb::Color(0, 1, 1, 0)},
                          {175, 75, sb::MaterialKind::Unlit, sb::Color(0, 0, 1, 1)}};
    for (const Cube& c : cubes) {
        auto mat = std::make_shared<sb::Material>("Cube", c.kind);
        mat->SetColor(c.color);
        const sb::Ray ray = cam.ScreenPointToRay({c.x, c.y});
        sb::GameObject& go = world.CreateObject("Cube");
        go.transform().SetPosition(ray.GetPoint(10));
        go.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
        go.AddComponent<sb::MeshRenderer>(sb::Mesh::Cube(), mat);
    }
    // A quad across the top middle, facing the camera, red at its left corners and blue at its
    // right ones, lit by the ambient light only (the world has no light).
    auto gradient = std::make_shared<sb::Mesh>("Gradient");
    const sb::Color left(1, 0, 0, 1), right(0, 0, 1, 1);
    gradient->vertices() = {{{-0.5f, -0.5f, 0}, {0, 0, -1}, {0, 0}, left},
                            {{0.5f, -0.5f, 0}, {0, 0, -1}, {1, 0}, right},
                            {{0.5f, 0.5f, 0}, {0, 0, -1}, {1, 1}, right},
                            {{-0.5f, 0.5f, 0}, {0, 0, -1}, {0, 1}, left}};
    gradient->indices() = {0, 1, 2, 0, 2, 3};
    gradient->MarkChanged();
    auto vertexColored = std::make_shared<sb::Material>("Gradient", sb::MaterialKind::VertexColor);
    sb::GameObject& quad = world.CreateObject("Gradient");
    quad.transform().SetPosition(cam.ScreenPointToRay({100, 12}).GetPoint(10));
    quad.transform().SetLocalScale({6, 1, 1});
    quad.AddComponent<sb::MeshRenderer>(gradient, vertexColored);
    // The fog plane, half covering, level below the view's middle: the blue cube lies under it.
    auto fogMat = std::make_shared<sb::Material>("Fog", sb::MaterialKind::Transparent);
    fogMat->SetColor(sb::Color(1, 1, 1, 0.5f));
    sb::GameObject& fog = world.CreateObject("Fog");
    fog.transform().SetPosition({0, -0.5f, 0});
    fog.transform().SetLocalScale({100, 1, 100});
    fog.AddComponent<sb::MeshRenderer>(sb::Mesh::Plane(), fogMat);
    auto& grab = world.CreateObject("Grabber").AddComponent<sbtest::ScreenGrabber>();
    grab.rect = {0, 0, kW, kH};

    std::string error;
    ASSERT_TRUE(scene.Open(error)) << error;
    scene.FramesUntil(grab.done, 3);
    scene.Close();
    ASSERT_TRUE(grab.done);

    const Rgb red = At(grab.shot, 25, 30), clear = At(grab.shot, 75, 30), clearLit = At(grab.shot, 125, 30);
    const Rgb sky = At(grab.shot, 100, 5), fogged = At(grab.shot, 175, 75);
    EXPECT_TRUE(Near(red, (Rgb{255, 0, 0}), 3)) << red.r << " " << red.g << " " << red.b;
    EXPECT_TRUE(Near(clear, sky, 3)) << "an opaque surface of alpha 0 is not drawn";
    EXPECT_TRUE(Near(clearLit, sky, 3)) << "nor a lit one whose every corner is clear";
    // The gradient: red towards its left, blue towards its right, both halfway.
    const Rgb gl = At(grab.shot, 82, 12), gm = At(grab.shot, 100, 12), gr = At(grab.shot, 118, 12);
    EXPECT_GT(gl.r, gl.b + 40) << gl.r << " " << gl.b;
    EXPECT_GT(gr.b, gr.r + 40) << gr.r << " " << gr.b;
    EXPECT_TRUE(gm.r > 30 && gm.b > 30 && std::abs(gm.r - gm.b) < 30) << gm.r << " " << gm.b;
    // Half the fog's white over the blue cube.
    EXPECT_TRUE(Near(fogged, (Rgb{128, 128, 255}), 3)) << fogged.r << " " << fogged.g << " " << fogged.b;
#endif
}

}  // namespace
