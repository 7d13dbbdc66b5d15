/*
 * Puts up the picture the player sees while the game scene is brought in, and registers it as a
 * scene. BuildScene makes a camera that gives the backdrop, a loader that knows the next scene and
 * its minimum time, and a canvas with the title and a bar. LoadingProgress joins the two sides: it
 * is handed the loader and the bar's fill image.
 */
#include "content/loading_scene.h"

#include <algorithm>

#include "content/screens_ui.h"
#include "platform/ui.h"
#include "services/GFPSCounter.h"
#include "services/GLoading.h"
#include "services/GVersionLogger.h"
#include "services/LoadingProgress.h"

namespace sb::content {

namespace {

namespace ui = screens;

void BuildScene(World& w) {
    GameObject& camGo = w.CreateObject("BackgroundCamera");
    Camera& cam = camGo.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = Color::Hex(0x2f6f8f);
    // An empty mask draws no layer, so this camera only supplies the backdrop colour.
    cam.cullingMask = 0;

    GameObject& loaderGo = w.CreateObject("GLoading");
    GLoading& loader = loaderGo.AddComponent<GLoading>();
    // Has to match the name under which the game scene is registered.
    loader.m_NextLevel = "Game";
    loader.m_Duration = kLoadingDuration;

    GameObject& root = w.CreateObject("LoadingCanvas");
    ui::AddCanvas(root);
    Transform& c = root.transform();
    GameObject& title = w.CreateObject("Title", &c);
    // Anchored to both side edges with a width of 0, the box is as wide as the canvas.
    ui::Place(title, {0, 0.5f}, {1, 0.5f}, {0, 220}, {0, 240});
    ui::Label(w, title.transform(), "Text", "SWITCHBACK", 128, ui::Colors::kPaleInk, UiFont::Display);
    GameObject& tag = w.CreateObject("Tagline", &c);
    ui::Place(tag, {0, 0.5f}, {1, 0.5f}, {0, 70}, {0, 80});
    ui::Label(w, tag.transform(), "Text", "tap to turn", 56, Color{1, 1, 1, 0.75f});

    GameObject& bar = w.CreateObject("ProgressBar", &c);
    ui::Place(bar, {0.5f, 0.3f}, {0.5f, 0.3f}, {0, 0}, {640, 36});
    // The radius 18 is half the bar's height of 36, which rounds the ends fully.
    ui::Panel(w, bar.transform(), "Track", Color{1, 1, 1, 0.25f}, 18);
    Image& fill = ui::Panel(w, bar.transform(), "Fill", ui::Colors::kAccent, 18);
    fill.SetType(Image::Type::Filled);
    fill.SetFillMethod(Image::FillMethod::Horizontal);
    fill.SetFillAmount(0);
    GameObject& hint = w.CreateObject("Loading", &c);
    ui::Place(hint, {0.5f, 0.3f}, {0.5f, 0.3f}, {0, -70}, {640, 60});
    ui::Label(w, hint.transform(), "Text", "loading", 40, Color{1, 1, 1, 0.6f});

    GameObject& diagnostics = w.CreateObject("Diagnostics");
    diagnostics.AddComponent<GFPSCounter>();
    diagnostics.AddComponent<GVersionLogger>();

    // Added last because it needs pointers to both the loader and the fill.
    LoadingProgress& progress = root.AddComponent<LoadingProgress>();
    progress.loader = &loader;
    progress.fill = &fill;
}

}  // namespace

void RegisterLoadingScene(World& world) {
    world.RegisterScene("Loading", [](World& w, Scene&) { BuildScene(w); });
}

}  // namespace sb::content
