// Screen capture on real GL (SDL's offscreen driver), in process: a capture taken at the end of a
// frame reads what was drawn, the right way up, from the right place; the GPU's projection agrees
// with the camera's WorldToScreenPoint. The window shows the first view's backdrop before the first
// frame is drawn. A program first needed after the window let the shader compiler go still draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/ui_draw.h"
#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "tests/gl_window.h"
#if SB_HAVE_DESKTOP
#include <epoxy/gl.h>

#include "engine/sdl/desktop.h"
#include "engine/sdl/gl.h"
#endif

namespace {

using sbtest::At;
using sbtest::Near;
using sbtest::Rgb;

// Captures at the end of the frame in which it starts.
class Grabber final : public sb::Component {
public:
    sb::ScreenRect rect;
    sb::Texture2D shot;
    sb::Texture2D placed{8, 8, sb::TextureFormat::RGBA32};
    bool done = false;

protected:
    void OnFirstActive() override { StartRoutine(Grab()); }

private:
    sb::Routine Grab() {
        co_await sb::EndOfFrame{};
        done = sb::CaptureScreen(world(), rect, shot);
        placed.ReadPixels({0, 0, 4, 4}, 2, 3);  // the screen's top-left corner, into the middle
    }
};

TEST(DesktopCapture, EndOfFrameCaptureReadsTheDrawnFrameTheRightWayUp) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    sbtest::GlWorld scene(200, 100, "sb-capture-");
    sb::World& world = scene.world;
    sb::Camera& cam = scene.camera;
    cam.transform().SetPosition({0, 0, -10});
    cam.backgroundColor = sb::Color::Hex(0x00ff00);
    // An unlit red cube placed by the CPU projection at pixel (150, 30): up and to the right.
    auto red = std::make_shared<sb::Material>("Red", sb::MaterialKind::Unlit);
    red->SetColor(sb::Color::Hex(0xff0000));
    const sb::Ray ray = cam.ScreenPointToRay({150, 30});
    sb::GameObject& cube = world.CreateObject("Cube");
    cube.transform().SetPosition(ray.GetPoint(10));
    cube.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    cube.AddComponent<sb::MeshRenderer>(sb::Mesh::Cube(), red);

    // UI: blue over the top-left quarter of the screen.
    sb::UiDrawList ui;
    sb::UiDrawCommand& quad = ui.Add();
    quad.kind = sb::UiDrawCommand::Kind::Rect;
    quad.rect = {0, 0, 100, 50};
    quad.color = sb::Color::Hex(0x0000ff);
    sb::WorldTestHook::ShowUiDrawList(world, &ui);

    Grabber& grab = world.CreateObject("Grabber").AddComponent<Grabber>();
    grab.rect = {50, 25, 120, 60};

    std::string error;
    ASSERT_TRUE(scene.Open(error)) << error;
    scene.FramesUntil(grab.done, 3);
    ASSERT_TRUE(grab.done);
    sb::WorldTestHook::ShowUiDrawList(world, nullptr);

    // The capture of (50, 25)-(170, 85): blue in its top-left part (the UI quarter), green below
    // and to the right of it, the red cube around (100, 5) of the capture.
    ASSERT_EQ(grab.shot.width(), 120);
    ASSERT_EQ(grab.shot.height(), 60);
    const Rgb blue{0, 0, 255}, green{0, 255, 0}, redPx{255, 0, 0};
    EXPECT_TRUE(Near(At(grab.shot, 10, 5), blue));
    EXPECT_TRUE(Near(At(grab.shot, 45, 20), blue));
    EXPECT_TRUE(Near(At(grab.shot, 55, 20), green)) << "right of the UI quarter";
    EXPECT_TRUE(Near(At(grab.shot, 10, 30), green)) << "below the UI quarter";
    EXPECT_TRUE(Near(At(grab.shot, 100, 5), redPx)) << "where the camera projects the cube";
    EXPECT_TRUE(Near(At(grab.shot, 100, 50), green)) << "a mirrored picture would put the cube here";
    // ReadPixels placed the screen's top-left 4 x 4 (blue) at (2, 3) of its texture.
    EXPECT_TRUE(Near(At(grab.placed, 2, 3), blue));
    EXPECT_TRUE(Near(At(grab.placed, 5, 6), blue));
    EXPECT_TRUE(Near(At(grab.placed, 1, 3), (Rgb{0, 0, 0}))) << "outside the copy: untouched";
    scene.Close();
#endif
}

// The window lets the shading-language compiler go a second after its last compile from source
// (its built-in function library is some MiB on software GL); a program first needed after that
// is compiled again from source and draws.
TEST(DesktopCapture, AProgramFirstNeededAfterTheCompilerWasLetGoIsCompiledAndDrawn) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    sbtest::GlWorld scene(64, 64, "sb-compiler-");
    sb::World& world = scene.world;
    scene.camera.transform().SetPosition({0, 0, -10});
    scene.camera.backgroundColor = sb::Color::Hex(0x00ff00);
    std::string error;
    ASSERT_TRUE(scene.Open(error)) << error;
    // The UI's programs are made over the first frames; then nothing is compiled.
    for (int i = 0; i < 200 && scene.host.compilerReleases() == 0; ++i) scene.Frame();
    ASSERT_EQ(scene.host.compilerReleases(), 1);

    auto red = std::make_shared<sb::Material>("Red", sb::MaterialKind::Unlit);
    red->SetColor(sb::Color::Hex(0xff0000));
    sb::GameObject& cube = world.CreateObject("Cube");
    cube.transform().SetPosition({0, 0, 0});
    cube.AddComponent<sb::MeshRenderer>(sb::Mesh::Cube(), red);
    Grabber& grab = world.CreateObject("Grabber").AddComponent<Grabber>();
    grab.rect = {0, 0, 64, 64};
    const long long stored = sb::gl::programCacheCounts().stored;
    scene.FramesUntil(grab.done, 3);
    ASSERT_TRUE(grab.done);
    EXPECT_GT(sb::gl::programCacheCounts().stored, stored) << "the cube's program was compiled from source";
    EXPECT_TRUE(Near(At(grab.shot, 32, 32), (Rgb{255, 0, 0}))) << "and draws";
    EXPECT_TRUE(Near(At(grab.shot, 1, 1), (Rgb{0, 255, 0})));
    scene.Close();
#endif
}

// A texture of black and white noise drawn at an eighth of its size: with its mip chain the picture
// is an even grey; without one, each pixel samples a few texels and the noise shows through.
TEST(DesktopCapture, ATextureWithAMipChainIsShownSmallerWithoutAliasing) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sb::Log::SetQuiet(true);
    char dir[] = "/tmp/sb-mips-XXXXXX";
    sb::ApplicationInfo info;
    info.dataPath = mkdtemp(dir) ? dir : "/tmp";
    info.screenWidth = 128;
    info.screenHeight = 64;
    sb::World world(info);
    sb::GameObject& camGo = world.CreateObject("Camera");
    camGo.SetTag("MainCamera");
    camGo.AddComponent<sb::Camera>().backgroundColor = sb::Color::Hex(0x000000);

    sb::Texture2D chained(512, 512), plain(512, 512);
    uint32_t seed = 12345;
    for (std::size_t i = 0; i < chained.pixels().size(); i += 3) {
        seed = seed * 1664525u + 1013904223u;
        const uint8_t v = (seed >> 24) & 1 ? 255 : 0;
        for (int c = 0; c < 3; ++c) chained.pixels()[i + c] = plain.pixels()[i + c] = v;
    }
    chained.SetMipChain(true);
    chained.Apply();
    plain.Apply();
    sb::UiDrawList ui;
    for (int k = 0; k < 2; ++k) {
        sb::UiDrawCommand& image = ui.Add();
        image.kind = sb::UiDrawCommand::Kind::Image;
        image.rect = {static_cast<float>(k * 64), 0, 64, 64};
        image.texture = k == 0 ? &chained : &plain;
    }
    sb::WorldTestHook::ShowUiDrawList(world, &ui);
    Grabber& grab = world.CreateObject("Grabber").AddComponent<Grabber>();
    grab.rect = {0, 0, 128, 64};

    sb::DesktopHost host;
    std::string error;
    ASSERT_TRUE(host.Open(world, sbtest::TestWindow(128, 64), error)) << error;
    for (int i = 0; i < 3 && !grab.done; ++i)
        host.RunFrame([&world](double dt) {
            world.Frame(dt);
            return true;
        });
    ASSERT_TRUE(grab.done);
    sb::WorldTestHook::ShowUiDrawList(world, nullptr);
    host.Close();
    sb::Log::SetQuiet(false);

    // Mean and spread of the grey over each half (its border pixels left out).
    auto spread = [&](int x0, double& mean) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 2; y < 62; ++y)
            for (int x = x0 + 2; x < x0 + 62; ++x) {
                const double v = At(grab.shot, x, y).r;
                sum += v;
                sq += v * v;
                ++n;
            }
        mean = sum / n;
        return std::sqrt(sq / n - mean * mean);
    };
    double chainedMean = 0, plainMean = 0;
    const double chainedSpread = spread(0, chainedMean), plainSpread = spread(64, plainMean);
    EXPECT_NEAR(chainedMean, 127, 12);
    EXPECT_NEAR(plainMean, 127, 12);
    EXPECT_LT(chainedSpread, 16) << "an even grey";
    EXPECT_GT(plainSpread, 40) << "the noise shows through without a chain";
#endif
}

// A world text (the tutorial's words on the first cubes) reads whole: a cube in front of it does
// not cut it.
TEST(DesktopCapture, AWorldTextBehindACubeIsDrawnOverIt) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sb::Log::SetQuiet(true);
    char dir[] = "/tmp/sb-text-XXXXXX";
    sb::ApplicationInfo info;
    info.dataPath = mkdtemp(dir) ? dir : "/tmp";
    info.screenWidth = 200;
    info.screenHeight = 100;
    sb::World world(info);
    sb::GameObject& camGo = world.CreateObject("Camera");
    camGo.SetTag("MainCamera");
    camGo.transform().SetPosition({0, 0, -10});
    camGo.AddComponent<sb::Camera>().backgroundColor = sb::Color::Hex(0x00ff00);
    sb::GameObject& hint = world.CreateObject("Hint");
    sb::TextMesh& text = hint.AddComponent<sb::TextMesh>();
    text.SetText("HHHH");
    text.characterSize = 1.5f;
    text.color = sb::Color::White();
    auto red = std::make_shared<sb::Material>("Red", sb::MaterialKind::Unlit);
    red->SetColor(sb::Color::Hex(0xff0000));
    sb::GameObject& cube = world.CreateObject("Cube");
    cube.transform().SetPosition({0, 0, -3});
    cube.transform().SetLocalScale({20, 20, 1});  // covers the whole view in front of the text
    cube.AddComponent<sb::MeshRenderer>(sb::Mesh::Cube(), red);
    Grabber& grab = world.CreateObject("Grabber").AddComponent<Grabber>();
    grab.rect = {0, 0, 200, 100};

    sb::DesktopHost host;
    std::string error;
    ASSERT_TRUE(host.Open(world, sbtest::TestWindow(200, 100), error)) << error;
    for (int i = 0; i < 3 && !grab.done; ++i)
        host.RunFrame([&world](double dt) {
            world.Frame(dt);
            return true;
        });
    ASSERT_TRUE(grab.done);
    host.Close();
    sb::Log::SetQuiet(false);
    int white = 0, redPixels = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const Rgb p = At(grab.shot, x, y);
            white += Near(p, {255, 255, 255}, 8);
            redPixels += Near(p, {255, 0, 0}, 8);
        }
    EXPECT_GT(redPixels, 200 * 100 / 2) << "the cube fills the view";
    EXPECT_GT(white, 60) << "the letters show over it";
#endif
}

TEST(DesktopLaunch, TheWindowShowsTheFirstViewsBackdropBeforeItsFirstFrame) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    sb::ApplicationInfo info;
    info.dataPath = sbtest::UseOffscreenGl("sb-launch-");
    for (const bool withCamera : {true, false}) {
        SCOPED_TRACE(withCamera ? "a view that clears to a colour" : "no view");
        std::string lines;
        sb::Log::SetSink([&lines](sb::Log::Level, std::string_view line) { lines.append(line).append("\n"); });
        sb::World world(info);
        if (withCamera) {
            sb::Camera& cam = world.CreateObject("Backdrop").AddComponent<sb::Camera>();
            cam.backgroundColor = sb::Color::Hex(0x2f6f8f);
            cam.cullingMask = 0;
        }
        sb::DesktopHost host;
        const sb::DesktopConfig config = sbtest::TestWindow(64, 64);
        std::string error;
        ASSERT_TRUE(host.Open(world, config, error)) << error;
        if (withCamera) {
            uint8_t px[4] = {};
            glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            EXPECT_TRUE(Near(Rgb{px[0], px[1], px[2]}, Rgb{0x2f, 0x6f, 0x8f}))
                << "shown: " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
        }
        host.RunFrame([&world](double dt) {
            world.Frame(dt);
            return true;
        });
        host.Close();
        sb::Log::SetSink({});
        const std::size_t launch = lines.find("Launch screen shown"), first = lines.find("First frame shown");
        ASSERT_NE(first, std::string::npos) << lines;
        if (withCamera)
            EXPECT_LT(launch, first) << lines;
        else
            EXPECT_EQ(launch, std::string::npos) << "nothing to show before the first frame\n" << lines;
    }
    sb::Log::SetQuiet(false);
#endif
}

}  // namespace

namespace sbtest {
bool openedGlWindow = false;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the leak checker's hook
extern "C" int __lsan_is_turned_off() { return sbtest::openedGlWindow ? 1 : 0; }
