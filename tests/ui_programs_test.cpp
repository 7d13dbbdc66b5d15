// The UI renderer's programs on real GL (SDL's offscreen driver), in process: the first frame
// links one program only; the small per-mode programs made once frames have been shown draw the
// same picture as the combined program did, with quads of different modes still in list order,
// and solid quads (drawn without blending) only where a blended quad would show the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/ui_draw.h"
#include "engine/world_test_hook.h"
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

constexpr int kW = 240, kH = 160;

sb::UiDrawCommand& AddRect(sb::UiDrawList& ui, sb::UiRect r, sb::Color c, float radius = 0) {
    sb::UiDrawCommand& q = ui.Add();
    q.kind = sb::UiDrawCommand::Kind::Rect;
    q.rect = r;
    q.color = c;
    q.radius = radius;
    return q;
}

TEST(UiPrograms, FirstFrameLinksOneProgramAndPerModeProgramsDrawTheSamePicture) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    sbtest::GlWorld scene(kW, kH, "sb-ui-programs-");
    sb::World& world = scene.world;
    scene.camera.backgroundColor = sb::Color::Hex(0x204060);

    // A picture with see-through texels: red left half, half-transparent green right half.
    sb::Texture2D picture(8, 8, sb::TextureFormat::RGBA32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &picture.pixels()[(static_cast<std::size_t>(y) * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[1] = x < 4 ? 0 : 255;
            p[2] = 0;
            p[3] = x < 4 ? 255 : 128;
        }
    picture.MarkChanged();

    // Every mode, overlapping, and switching back and forth: box, image, text, box over the
    // text, a vertex-coloured mesh, a clipped rounded box, text again.
    sb::UiDrawList ui;
    AddRect(ui, {10, 10, 140, 90}, sb::Color(1, 1, 1, 0.6f), 18);
    sb::UiDrawCommand& img = ui.Add();
    img.kind = sb::UiDrawCommand::Kind::Image;
    img.rect = {40, 30, 120, 80};
    img.texture = &picture;
    sb::UiDrawCommand& text = ui.Add();
    text.kind = sb::UiDrawCommand::Kind::Text;
    text.rect = {0, 20, 240, 60};
    text.text = "MODES 123";
    text.fontSize = 40;
    text.font = sb::UiFont::Display;
    text.color = sb::Color::Hex(0xffd000);
    AddRect(ui, {100, 30, 40, 40}, sb::Color::Hex(0x0000ff));       // solid, over the text: it must cover it
    AddRect(ui, {20.5f, 60.5f, 30, 20}, sb::Color::Hex(0x00ff00));  // opaque but between pixels: a box
    AddRect(ui, {5, 140, 30, 15}, sb::Color(1, 1, 0, 0.5f));        // on whole pixels but see-through
    sb::UiDrawCommand& mesh = ui.Add();
    mesh.kind = sb::UiDrawCommand::Kind::Mesh;
    mesh.firstVertex = 0;
    mesh.vertexCount = 3;
    ui.vertices().push_back({{170, 5}, {0, 0}, sb::Color(1, 0, 0, 1)});
    ui.vertices().push_back({{235, 5}, {0, 0}, sb::Color(0, 1, 0, 1)});
    ui.vertices().push_back({{200, 35}, {0, 0}, sb::Color(0, 0, 1, 0.5f)});
    sb::UiDrawCommand& clipped = AddRect(ui, {150, 80, 80, 80}, sb::Color::Hex(0xff00ff), 40);
    clipped.clipped = true;
    clipped.clip = {150, 80, 40, 80};  // its left half only
    sb::UiDrawCommand& small = ui.Add();
    small.kind = sb::UiDrawCommand::Kind::Text;
    small.rect = {10, 110, 150, 40};
    small.text = "Tap to turn";
    small.fontSize = 22;
    small.color = sb::Color(1, 1, 1, 0.8f);
    sb::WorldTestHook::ShowUiDrawList(world, &ui);
    auto& grab = world.CreateObject("Grabber").AddComponent<sbtest::ScreenGrabber>();
    grab.rect = {0, 0, kW, kH};
    grab.everyFrame = true;

    std::string error;
    ASSERT_TRUE(scene.Open(error)) << error;
    const sb::DesktopHost& host = scene.host;
    ASSERT_EQ(host.uiProgramsLinked(), 1) << "nothing drawn yet: the combined program only";
    scene.Frame();
    ASSERT_TRUE(grab.done);
    const sb::Texture2D combined = grab.shot;
    // The first frame drew with the combined program, and a process that ends after it made no
    // other; each later frame makes one more before it draws.
    EXPECT_EQ(host.uiProgramsLinked(), 1);
    for (int i = 0; i < 4; ++i) scene.Frame();
    EXPECT_EQ(host.uiProgramsLinked(), 5);
    const sb::Texture2D perMode = grab.shot;
    scene.Frame();
    EXPECT_EQ(host.uiProgramsLinked(), 5);
    sb::WorldTestHook::ShowUiDrawList(world, nullptr);
    scene.Close();

    // What each picture must show where the quads are.
    struct Spot {
        int x, y;
        Rgb expect;
        const char* what;
    };
    const Rgb sky{0x20, 0x40, 0x60};
    const Spot spots[] = {
        {5, 5, sky, "outside every quad"},
        {12, 12, sky, "the rounded box's corner is cut off"},
        {120, 50, {0, 0, 255}, "the solid quad drawn after the text covers it"},
        {35, 70, {0, 255, 0}, "the opaque box between pixels"},
        {10, 145, {0x90, 0xa0, 0x30}, "the see-through box blends"},
        {45, 90, {255, 0, 0}, "the picture's opaque half"},
        {165, 120, {255, 0, 255}, "the clipped box inside its clip"},
        {215, 120, sky, "the clipped box outside its clip"},
    };
    for (const sb::Texture2D* shot : {&combined, &perMode})
        for (const Spot& s : spots) {
            const Rgb got = At(*shot, s.x, s.y);
            EXPECT_TRUE(Near(got, s.expect))
                << s.what << " at (" << s.x << ", " << s.y << "): " << got.r << " " << got.g << " " << got.b
                << (shot == &combined ? " (combined)" : " (per mode)");
        }
    // The per-mode programs compute what the combined one does: the same picture, pixel for
    // pixel, but for rounding.
    ASSERT_EQ(combined.pixels().size(), perMode.pixels().size());
    int off = 0, worst = 0;
    for (std::size_t i = 0; i < combined.pixels().size(); ++i) {
        const int d = std::abs(combined.pixels()[i] - perMode.pixels()[i]);
        worst = std::max(worst, d);
        off += d > 1 ? 1 : 0;
    }
    EXPECT_EQ(off, 0) << "channels off by more than one level; worst " << worst;
#endif
}

}  // namespace
