// The game scene: the cameras and the rig that films the run, the sun, the fog plane, the
// singletons of the run and the themes, and the screens, laid out like an editor scene.
#include "characters/PlayerManager.h"
#include "content/game_content.h"
#include "content/road_scene.h"
#include "content/screens_ui.h"
#include "content/sounds.h"
#include "platform/camera_rig.h"
#include "run/AutoMap.h"
#include "run/GPoolManager.h"
#include "run/GameManager.h"
#include "run/Map.h"
#include "screens/GTouchArea.h"
#include "services/GAdManager.h"
#include "services/GBackgroundCamera.h"
#include "services/GFPSCounter.h"
#include "services/GKeepAwake.h"
#include "services/GSocialManager.h"
#include "services/GVersionLogger.h"
#include "services/GooglePlayerServiceMgr.h"

namespace sb::content {

namespace {
// Pooled objects made per slice of the load: a few milliseconds' work.
constexpr std::size_t kPooledPerSlice = 400;
}  // namespace

void ConfigurePhysics(World& world) {
    Physics& ph = world.physics();
    // With the 0.02 s step and the character's 8 units/s, this gravity carries it across the 5-unit
    // gap of a step down onto the cube 1.5 lower (about 0.55 s in the air, landing 4.4 units on).
    ph.SetGravity({0, -9.81f, 0});
    world.time().fixedDeltaTime = 0.02f;
    const int all[] = {layer::Default, layer::Ground, layer::Player, layer::Obstacle,
                       layer::Pickup,  layer::Effect, layer::Scenery};
    for (int a : all)
        for (int b : all) ph.SetLayerCollision(a, b, false);
    ph.SetLayerCollision(layer::Player, layer::Ground, true);
    ph.SetLayerCollision(layer::Player, layer::Obstacle, true);
    ph.SetLayerCollision(layer::Player, layer::Pickup, true);
    ph.SetLayerCollision(layer::Effect, layer::Ground, true);
}

void BuildGameScene(World& world, Scene& scene) {
    SceneSlices slices = BuildGameSceneSlices(world, scene);
    while (slices.Next()) {
    }
}

SceneSlices BuildGameSceneSlices(World& world, Scene&) {
    // The templates, models and materials, built once per process, are the biggest slice.
    const RunContent& run = Run();
    co_yield 0.4f;
    ConfigurePhysics(world);
    RenderSettings::Of(world).ambientLight = Color(0.55f, 0.55f, 0.6f);

    // Cameras: the background camera clears the sky, the main camera draws the world over it.
    GameObject& background = world.CreateObject("BackgroundCamera");
    auto& bgCam = background.AddComponent<Camera>();
    bgCam.depth = -1;
    bgCam.backgroundColor = Color::Hex(0xd7e6f2);
    bgCam.clearFlags = CameraClearFlags::SolidColor;
    bgCam.cullingMask = 0;
    background.AddComponent<GBackgroundCamera>();

    GameObject& mainCamera = world.CreateObject("Main Camera");
    mainCamera.SetTag("MainCamera");
    auto& cam = mainCamera.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::DepthOnly;
    cam.fieldOfView = 38;
    cam.nearClipPlane = 1;
    cam.farClipPlane = 300;
    cam.cullingMask = kAllLayers;

    GameObject& rigObject = world.CreateObject("CM vcam1");
    auto& rig = rigObject.AddComponent<CameraRig>();
    rig.SetDriven(&mainCamera.transform());
    auto& orbital = rig.AddStage<OrbitalFollow>();
    orbital.SetFollowOffset({-20, 20, -20});
    orbital.SetHeadingBias(90);
    orbital.SetHeading(OrbitalFollow::Heading::World);
    orbital.SetDamping({0.25f, 0.35f, 0.25f});
    rig.AddStage<LookAtAim>();

    GameObject& sun = world.CreateObject("Directional Light");
    auto& light = sun.AddComponent<Light>();
    light.intensity = 0.9f;
    light.color = Color::Hex(0xfff4e0);
    light.cullingMask = kAllLayers;

    GameObject& fog = world.CreateObject("FogPlane");
    fog.SetLayer(layer::Scenery);
    GameObject& fogSurface = world.CreateObject("Plane", &fog.transform());
    fogSurface.SetLayer(layer::Scenery);
    fogSurface.transform().SetLocalScale({400, 1, 400});
    fogSurface.AddComponent<MeshRenderer>(Mesh::Plane(), run.fogMaterial).SetCastShadows(false);

    // Singletons, in the order their hooks rely on.
    auto& pool = world.CreateObject("GPoolManager").AddComponent<GPoolManager>();
    for (const RunContent::Pooled& p : run.pooled) pool.preload.push_back({p.prefab, p.count});
    GameObject& pmObject = world.CreateObject("PlayerManager");
    auto& pm = pmObject.AddComponent<PlayerManager>();
    for (std::size_t i = 0; i < run.characters.size(); ++i) pm.skins.push_back({run.characters[i], run.prices[i]});
    BuildAudio(world);
    world.CreateObject("GSocialManager").AddComponent<GSocialManager>();
    auto& adManager = world.CreateObject("GAdManager").AddComponent<GAdManager>();
    adManager.m_Banner = "switchback-banner";
    adManager.m_Interstitial = "switchback-interstitial";
    adManager.m_Video = "switchback-rewarded";
    adManager.m_iOSBanner = "switchback-ios-banner";
    adManager.m_iOSInterstitial = "switchback-ios-interstitial";
    adManager.m_iOSVideo = "switchback-ios-rewarded";
    SetField(adManager, &GAdManager::m_ShowInterstitialAfterPlayerDie, 3);
    SetField(adManager, &GAdManager::m_ShowInterstitialEveryPlayerDie, 2);
    world.CreateObject("GooglePlayerServiceMgr").AddComponent<GooglePlayerServiceMgr>();
    GameObject& diagnostics = world.CreateObject("Diagnostics");
    diagnostics.AddComponent<GFPSCounter>();
    diagnostics.AddComponent<GVersionLogger>();
    world.CreateObject("GKeepAwake").AddComponent<GKeepAwake>();
    co_yield 0.7f;

    GameObject& maps = world.CreateObject("Maps");
    GameObject& autoMapObject = world.CreateObject("AutoMap");
    auto& autoMap = autoMapObject.AddComponent<AutoMap>();
    autoMap.startPos = {0, 0, 0};
    for (const ThemeContent& t : run.themes) {
        GameObject& go = world.CreateObject(t.kind, &maps.transform());
        Map& m = t.addMap(go);
        m.obstacle = t.obstacles;
        m.groundCube = t.groundCube;
        m.groundCubeDecoration = t.groundCubeDecoration;
        m._color = t.fogColor;
        m.bigDecoration = t.bigDecoration;
        autoMap.maps.push_back(&m);
    }
    autoMap.gem = run.gem;
    autoMap.tutText = run.tutText;
    autoMap.ballons = run.balloons;
    autoMap.clounds = run.clouds;

    GameObject& gmObject = world.CreateObject("GameManager");
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.currentCamera = &rig;
    gm.autoMap = &autoMap;
    gm.sun = &sun.transform();
    gm.fogPlane = &fog.transform();
    gm.lockMaterial = run.lockMaterial;
    gm.unlockMaterial = run.unlockMaterial;
    gm.fogPlaneMenuColor = Color::Hex(0xcfe0ee);
    co_yield 0.75f;  // the screens are the other big slice

    RoadSettings road;
    road.gameLight = &light;
    road.gameManager = &gm;
    road.playerManager = &pm;
    BuildRoad(world, road);

    // The pooled objects the run will need, a slice at a time: play then makes none.
    const std::size_t pooled = pool.WarmUp(0);
    for (std::size_t left = pooled; left > 0;) {
        co_yield 0.8f + 0.2f * static_cast<float>(pooled - left) / static_cast<float>(pooled);
        left = pool.WarmUp(kPooledPerSlice);
    }
}

GTouchArea& BuildTouchArea(World& world, GStateManager& screens, GState& screen) {
    // Presses that no button or panel above takes land here, as do key taps while nothing
    // selected takes them.
    GameObject& surface = screens::Stretched(world, screen.transform(), "PlayArea");
    Canvas& canvas = surface.AddComponent<Canvas>();
    canvas.SetOverrideSorting(true);
    canvas.SetSortOrder(GTouchArea::kSortOrder);
    surface.AddComponent<Image>().SetColor(Color(0, 0, 0, 0));
    auto& area = surface.AddComponent<GTouchArea>();
    area.m_Manager = &screens;
    area.m_Canvas = &canvas;
    auto& trigger = surface.AddComponent<EventTrigger>();
    trigger.AddListener(UiEventType::PointerDown, [&area](UiEventData& e) {
        if (static_cast<PointerEventData&>(e).button == PointerButton::Left) area.Tap();
    });
    trigger.AddListener(UiEventType::Submit, [&area](UiEventData&) { area.Tap(); });
    return area;
}

}  // namespace sb::content
