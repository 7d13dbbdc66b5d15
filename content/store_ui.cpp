/*
 * Builds the store from two halves: a canvas screen with its controls and, far from the play area,
 * a small 3D stage for the characters. The carousel joins them: a transparent drag area on the
 * screen drives cells along the stage's track, and a cell's place on the track is a point in one
 * shared animation clip. The store is handed pointers to the parts it works with, and the buttons
 * call back into it. The stage is switched off last, so it stays unseen until the store is
 * entered.
 */
#include "content/store_ui.h"

#include <memory>

#include "characters/GTextGem.h"
#include "characters/StoreStageLink.h"
#include "content/game_content.h"
#include "content/run_models.h"

namespace sb::content {

namespace {

namespace ui = screens;
using Kind = GButton::eTransition;

constexpr float kTrackHalfWidth = 3.8f;

// The track's shape: normalised position 0 is the far left, 1 the far right; the centre item
// stands forward, large and facing the camera, its neighbours turn in and shrink away.
AnimatorControllerPtr ScrollController() {
    // Built on the first call and then shared, so cells made from the template play the same clip.
    // The clip lasts one second, which makes its key times equal to the normalised positions along
    // the track.
    static const AnimatorControllerPtr controller = [] {
        auto clip = std::make_shared<AnimationClip>("Scroll", 1.0f);
        const float w = kTrackHalfWidth;
        // The stage camera stands at negative z, so a smaller z is nearer to it: the centre key at
        // -0.6 comes forward and the ends at 2.6 stand back.
        clip->LocalPosition("", {{0, {-w, 0.1f, 2.6f}},
                                 {0.25f, {-w * 0.52f, 0, 0.9f}},
                                 {0.5f, {0, 0, -0.6f}},
                                 {0.75f, {w * 0.52f, 0, 0.9f}},
                                 {1, {w, 0.1f, 2.6f}}});
        clip->LocalScale("", {{0, Vector3::One() * 0.55f},
                              {0.25f, Vector3::One() * 0.85f},
                              {0.5f, Vector3::One() * 1.35f},
                              {0.75f, Vector3::One() * 0.85f},
                              {1, Vector3::One() * 0.55f}});
        clip->LocalEuler(
            "", {{0, {0, 215, 0}}, {0.25f, {0, 200, 0}}, {0.5f, {0, 180, 0}}, {0.75f, {0, 160, 0}}, {1, {0, 145, 0}}});
        auto c = std::make_shared<AnimatorController>("StoreCell");
        c->AddState("Scroll", clip);
        return c;
    }();
    return controller;
}

// One cell: a block of the track with the character's place on top.
const Template& CellTemplate() {
    static const MeshPtr block =
        Mesh::Voxels(models::GroundCube({Color::Hex(0x5a4b9c), Color::Hex(0xf4d35e)}), "StoreBlock");
    static const MaterialPtr voxel = Run().unlockMaterial;
    static const Template cell("StoreCell", [](GameObject& go) {
        World& w = go.world();
        go.SetLayer(layer::Store);
        GameObject& pedestal = w.CreateObject("Pedestal", &go.transform());
        pedestal.SetLayer(layer::Store);
        pedestal.transform().SetLocalPosition({0, -0.5f, 0});
        pedestal.transform().SetLocalScale({0.6f, 0.5f, 0.6f});
        pedestal.AddComponent<MeshRenderer>(block, voxel);
        GameObject& root = w.CreateObject("Root", &go.transform());
        root.transform().SetLocalPosition({0, 0.5f, 0});
        Animator& anim = go.AddComponent<Animator>();
        anim.SetController(ScrollController());
        // Unscaled time keeps the cells' animation independent of the game's time scale, so a
        // paused or slowed run does not freeze the track.
        anim.SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
        // The character's place is Root, beside the pedestal and not under it, because the
        // pedestal's uneven scale of 0.6, 0.5, 0.6 would distort its children.
        go.AddComponent<PlayerSkinCell>().root = &root.transform();
    });
    return cell;
}

// Turns a button's text into an icon glyph by switching it to the icon font. The button must have
// a child named Label that carries a Text, since both lookups are used unchecked.
Text& IconLabel(GButton& b, const char* icon) {
    Text* t = b.transform().Find("Label")->gameObject().GetComponent<Text>();
    t->SetText(icon);
    t->SetFont(UiFont::Icon);
    return *t;
}

// One anchor serves as both corners, so the button keeps its fixed size and pos is an offset from
// that point of the parent. The corner radius is half the size, which rounds the square into a
// circle: 65 for the back button's 130.
GButton& IconButton(World& w, Transform& parent, const char* name, const char* icon, Vector2 anchor, Vector2 pos,
                    float size) {
    GButton& b = ui::Button(w, parent,
                            {.name = name,
                             .size = {size, size},
                             .color = Color{1, 1, 1, 0.92f},
                             .transition = Kind::Tween,
                             .look = ui::ButtonLook::Plain});
    ui::Place(b.gameObject(), anchor, anchor, pos, {size, size});
    b.gameObject().GetComponent<Image>()->SetCornerRadius(size * 0.5f);
    IconLabel(b, icon).SetColor(Color::Hex(0x3b2f73));
    return b;
}

void BuildStage(World& w, GameObject& stage, Light& gameLight) {
    stage.transform().SetPosition(kStoreStagePosition);
    // Camera and light share this mask, so an object on any other layer is neither drawn by the
    // one nor lit by the other. Anything added to the stage needs its layer set, as the cell,
    // pedestal and floor do.
    const uint32_t shown = LayerBit(layer::Store) | LayerBit(layer::Player);

    GameObject& camObject = w.CreateObject("StoreCamera", &stage.transform());
    Camera& cam = camObject.AddComponent<Camera>();
    cam.depth = 1;
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = Color::Hex(0x6c5ce7);
    cam.cullingMask = shown;
    cam.fieldOfView = 40;
    cam.nearClipPlane = 0.5f;
    cam.farClipPlane = 100;
    // Pitched 24 degrees down, the view axis drops about 5.5 units over the 12.4 to the centre
    // item and passes near y = -1.3. The character therefore appears above the middle of the view,
    // leaving the lower part to the buttons.
    camObject.transform().SetLocalPosition({0, 4.2f, -13});
    camObject.transform().SetLocalEulerAngles({24, 0, 0});

    GameObject& lightObject = w.CreateObject("StoreLight", &stage.transform());
    Light& light = lightObject.AddComponent<Light>();
    light.color = gameLight.color;
    light.intensity = 0.95f;
    light.cullingMask = shown;
    lightObject.transform().SetEulerAngles({45, -30, 0});

    // A floor of tiles that fades towards the back, under the track.
    static const MeshPtr floor = Mesh::Voxels({{{-20, -0.6f, -3}, {20, -0.5f, 4}, Color::Hex(0x8576ef)},
                                               {{-20, -0.6f, 4}, {20, -0.5f, 20}, Color::Hex(0x7a6be9)}},
                                              "StoreFloor");
    GameObject& floorObject = w.CreateObject("Floor", &stage.transform());
    floorObject.SetLayer(layer::Store);
    floorObject.transform().SetLocalPosition({0, -0.55f, 0});
    floorObject.AddComponent<MeshRenderer>(floor, Run().unlockMaterial).SetCastShadows(false);
}

}  // namespace

// Creates the screen, then the stage, then the controls. The button actions hold the store by
// reference, so it has to outlive them; they sit under its own Content object. The game light is
// kept as a pointer and must live as long as the store uses it.
Store& BuildStore(World& w, GStateManager& manager, Light& gameLight) {
    // Presses that reach no control stop on the clear background instead of falling through to
    // the play area.
    Store& store = ui::Screen<Store>(w, manager, "Store", Color{0, 0, 0, 0}, ui::ScreenController(), true);
    Transform& content = *store.transform().Find("Content");
    store.m_GameLight = &gameLight;
    // The menu's music goes on in the store, as it does under the menu's popups.
    store.bgm = {eGStateBGMType::Nothing, 0};

    // A root object of its own, not a child of the screen, so hiding the screen does not by itself
    // hide the stage; the store and the link component both receive a pointer to it.
    GameObject& stage = w.CreateObject("StoreStage");
    BuildStage(w, stage, gameLight);
    GameObject& track = w.CreateObject("Track", &stage.transform());
    GameObject& cellBase = w.Instantiate(CellTemplate());
    cellBase.transform().SetParent(&track.transform(), false);
    store.m_Background = &stage;
    store.gameObject().AddComponent<StoreStageLink>().stage = &stage;

    // The drag area over the characters.
    GameObject& area = w.CreateObject("Carousel", &content);
    ui::Place(area, {0, 0.3f}, {1, 0.8f}, {0, 0}, {0, 0});
    area.AddComponent<Image>().SetColor(Color{0, 0, 0, 0});
    GCarouselView& carousel = area.AddComponent<GCarouselView>();
    carousel.m_Viewport = area.GetComponent<RectTransform>();
    carousel.m_DirectionOfRecognize = GScrollView::ScrollDirection::Horizontal;
    carousel.m_MovementType = GScrollView::MovementType::Elastic;
    carousel.m_ScrollSensitivity = 3;  // a finger across the screen moves about the three items it passes
    // Neighbours are a quarter of the clip apart and the chosen cell rests at 0.5, so resting
    // cells fall on the clip's keys: 0.25 and 0.75 beside it, 0 and 1 at the ends. Changing the
    // interval without the keys would rest cells between poses.
    carousel.m_CellInterval = 0.25f;
    carousel.m_CellOffset = 0.5f;
    carousel.m_Loop = false;
    carousel.m_CellBase = cellBase.GetComponent<PlayerSkinCell>();
    carousel.m_CellTemplate = &CellTemplate();
    carousel.m_HandleObject = &store.gameObject();
    store.m_Carousel = &carousel;

    // The title bar: back, title, gem balance.
    GameObject& title = w.CreateObject("Title", &content);
    ui::Place(title, {0, 1}, {1, 1}, {0, -150}, {0, 160});
    ui::Label(w, title.transform(), "Text", "STORE", 96, ui::Colors::kPaleInk, UiFont::Display);
    GButton& back = IconButton(w, content, "Back", "\xef\x81\xa0", {0, 1}, {110, -150}, 130);  // arrow-left
    back.m_OnClick.Add([&store] { store.OnKeyBack(); });

    GameObject& gems = w.CreateObject("Gems", &content);
    ui::Place(gems, {1, 1}, {1, 1}, {-190, -150}, {300, 110});
    ui::Panel(w, gems.transform(), "Back", Color{0.1f, 0.06f, 0.25f, 0.45f}, 55).SetRaycastTarget(false);
    GameObject& gemIcon = w.CreateObject("Icon", &gems.transform());
    ui::Place(gemIcon, {0, 0.5f}, {0, 0.5f}, {60, 0}, {80, 80});
    ui::Label(w, gemIcon.transform(), "Text", "\xef\x88\x99", 56, Color::Hex(0x3ff0e0), UiFont::Icon);  // diamond
    GameObject& gemCount = w.CreateObject("Count", &gems.transform());
    ui::Place(gemCount, {0, 0}, {1, 1}, {40, 0}, {-100, 0});
    ui::Label(w, gemCount.transform(), "Text", "0", 60, ui::Colors::kPaleInk, UiFont::Display);
    gemCount.transform().Find("Text")->gameObject().AddComponent<GTextGem>();

    // Previous and next.
    GButton& left = IconButton(w, content, "Left", "\xef\x81\x93", {0, 0.65f}, {90, 0}, 120);     // chevron-left
    GButton& right = IconButton(w, content, "Right", "\xef\x81\x94", {1, 0.65f}, {-90, 0}, 120);  // chevron-right
    left.m_OnClick.Add([&store] { store.OnButtonLeft(); });
    right.m_OnClick.Add([&store] { store.OnButtonRight(); });
    store.m_LeftButton = &left.gameObject();
    store.m_RightButton = &right.gameObject();

    // Choose (owned) or buy (locked), in the same place.
    GButton& select = ui::Button(w, content,
                                 {.name = "Select",
                                  .label = "SELECT",
                                  .size = {620, 170},
                                  .color = Color::Hex(0x4cc66b),
                                  .shadow = Color::Hex(0x2e8a45),
                                  .look = ui::ButtonLook::Plain});
    ui::Place(select.gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 480}, {620, 170});
    select.m_OnClick.Add([&store] { store.OnButtonPlay(); });
    store.m_SelectButton = &select.gameObject();

    GButton& buy = ui::Button(w, content,
                              {.name = "Buy",
                               .size = {620, 170},
                               .color = Color::Hex(0xef5b5b),
                               .shadow = Store::kActiveShadow,
                               .look = ui::ButtonLook::Plain});
    ui::Place(buy.gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 480}, {620, 170});
    buy.m_OnClick.Add([&store] { store.OnButtonBuy(); });
    GameObject& priceIcon = w.CreateObject("Icon", &buy.transform());
    ui::Place(priceIcon, {0.5f, 0.5f}, {0.5f, 0.5f}, {-110, 0}, {90, 90});
    ui::Label(w, priceIcon.transform(), "Text", "\xef\x88\x99", 64, ui::Colors::kPaleInk, UiFont::Icon);
    GameObject& price = w.CreateObject("Price", &buy.transform());
    ui::Place(price, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 0}, {260, 120});
    store.m_PriceText = &ui::Label(w, price.transform(), "Text", "0", 76, ui::Colors::kPaleInk, UiFont::Display);
    store.m_BuyButton = &buy;
    store.btnBuyShadow = buy.gameObject().GetComponent<Shadow>();
    // Select and Buy fill the same rectangle, so only one of them may be active at a time; Buy
    // starts hidden and Select shows.
    buy.gameObject().SetActive(false);

    // Free gems for a rewarded video, under the buy and select buttons and clear of the banner.
    GButton& video = ui::Button(w, content,
                                {.name = "FreeGems",
                                 .size = {520, 130},
                                 .color = Color::Hex(0xffb627),
                                 .shadow = Store::kActiveShadow,
                                 .look = ui::ButtonLook::Plain});
    // Centre to centre this is 180 below Buy, and the half heights of 85 and 65 take 150 of that,
    // which leaves a gap of 30.
    ui::Place(video.gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 300}, {520, 130});
    video.m_OnClick.Add([&store] { store.FreeGemClicked(); });
    GameObject& videoIcon = w.CreateObject("Icon", &video.transform());
    ui::Place(videoIcon, {0.5f, 0.5f}, {0.5f, 0.5f}, {-160, 0}, {90, 90});
    ui::Label(w, videoIcon.transform(), "Text", "\xef\x80\xbd", 56, ui::Colors::kPaleInk,
              UiFont::Icon);  // video-camera
    GameObject& videoText = w.CreateObject("Text", &video.transform());
    ui::Place(videoText, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 0}, {320, 110});
    ui::Label(w, videoText.transform(), "Label", "FREE +25", 54, ui::Colors::kPaleInk, UiFont::Display);
    store.btnVideo = &video;
    store.btnVideoShadow = video.gameObject().GetComponent<Shadow>();
    // Comes after everything is built. Left active, the stage's camera, with its higher depth and
    // solid background, would cover the menu and the run.
    stage.SetActive(false);
    return store;
}

}  // namespace sb::content
