// UI layout and drawing: canvas scaling, anchors and pivots at several window sizes, local space
// conversions, and what the draw list receives (order across canvases, alpha through canvas
// groups, shadows, texts, fills, mesh effects).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/ui_draw.h"
#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

using sb::Canvas;
using sb::CanvasGroup;
using sb::Color;
using sb::GameObject;
using sb::Image;
using sb::RectTransform;
using sb::UiDrawCommand;
using sb::UiRect;
using sb::Vector2;
using sb::World;

// Sets the window size alone; the other fields keep the defaults that ApplicationInfo gives them.
sb::ApplicationInfo Screen(int w, int h) {
    sb::ApplicationInfo info;
    info.screenWidth = w;
    info.screenHeight = h;
    return info;
}

// Builds a root object holding a Canvas. No reference resolution is set here, so the tests rely on
// the default: a 1080 x 1920 window is expected to give scale 1, and 540 x 960 gives 0.5. With
// both windows in those proportions, the default match of 0.5 has no effect on the scale.
GameObject& MakeCanvas(World& w, const char* name, int sortOrder = 0, float match = 0.5f) {
    GameObject& go = w.CreateObject(name);
    Canvas& c = go.AddComponent<Canvas>();
    c.SetSortOrder(sortOrder);
    c.SetMatchWidthOrHeight(match);
    return go;
}

// Anchors are fractions of the parent with y up, and the size is added to the span between them.
// Equal anchors therefore make the size absolute, while a full-width span of 1080 units with a
// size of -40 ends up 1040 wide. The position is the pivot's offset from the anchors, in canvas
// units.
RectTransform& Rect(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 size, Vector2 pos) {
    RectTransform& rt = go.AddComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return rt;
}

// The tolerance absorbs float rounding in the scale and anchor arithmetic. Screen rectangles are
// in pixels with y running down from the top of the window, the opposite of anchored positions.
void ExpectRect(const UiRect& r, const UiRect& want, const std::string& what) {
    EXPECT_NEAR(r.x, want.x, 1e-3) << what;
    EXPECT_NEAR(r.y, want.y, 1e-3) << what;
    EXPECT_NEAR(r.width, want.width, 1e-3) << what;
    EXPECT_NEAR(r.height, want.height, 1e-3) << what;
}

// Runs one whole frame per call, so changes made to the scene since the last call show up in the
// result. It returns a reference, not a copy; use Commands to hold on to the entries across
// another frame.
const sb::UiDrawList& DrawList(World& w) {
    // The request has to come before the frame whose drawing is to be recorded.
    sb::WorldTestHook::WantUiDrawList(w);
    w.Frame(1.0 / 60);
    const sb::UiDrawList* list = sb::WorldTestHook::UiDrawListOf(w);
    EXPECT_NE(list, nullptr);
    return *list;
}

// Each case checks the blended scale, then the two extreme modes, then that a stretched child
// still spans the window. With rw and rh as the window-to-reference ratios, a match of 0.5 gives
// sqrt(rw * rh): at 720 x 1920 that is sqrt(0.6667 * 1) = 0.8165, where a plain average would give
// 0.8333.
TEST(UiLayout, CanvasScalesWithTheScreenAgainstItsReference) {
    struct Case {
        int w, h;
        float match;
        float scale;
    } cases[] = {
        {1080, 1920, 0.5f, 1.0f},  // the reference itself
        {540, 960, 0.5f, 0.5f},    // same aspect: both ratios agree
        {540, 960, 0.0f, 0.5f},
        {1920, 1080, 0.0f, 1920.0f / 1080},                              // landscape, width decides
        {1920, 1080, 1.0f, 1080.0f / 1920},                              // landscape, height decides
        {1920, 1080, 0.5f, std::sqrt(1920.0f / 1080 * 1080.0f / 1920)},  // log blend: geometric mean
        {720, 1920, 0.5f, std::sqrt(720.0f / 1080)},
    };
    for (const Case& c : cases) {
        World w(Screen(c.w, c.h));
        GameObject& go = MakeCanvas(w, "Canvas", 0, c.match);
        Canvas& canvas = *go.GetComponent<Canvas>();
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4) << c.w << "x" << c.h << " match " << c.match;
        // Expand keeps the whole reference area on screen, Shrink fills the screen with it.
        const float rw = c.w / 1080.0f, rh = c.h / 1920.0f;
        // At 1920 x 1080 the ratios are 1.778 and 0.5625. Expand takes 0.5625, making the canvas
        // about 3413 x 1920 units; Shrink takes 1.778, making it 1080 x 607.5.
        canvas.SetScreenMatchMode(Canvas::ScreenMatchMode::Expand);
        EXPECT_NEAR(canvas.scaleFactor(), std::min(rw, rh), 1e-4) << c.w << "x" << c.h << " expand";
        canvas.SetScreenMatchMode(Canvas::ScreenMatchMode::Shrink);
        EXPECT_NEAR(canvas.scaleFactor(), std::max(rw, rh), 1e-4) << c.w << "x" << c.h << " shrink";
        // Goes back to blending, so that the stretched child below is laid out at this case's own
        // scale and not at the one Shrink left behind.
        canvas.SetScreenMatchMode(Canvas::ScreenMatchMode::MatchWidthOrHeight);
        // The root canvas covers the screen in canvas units.
        GameObject& full = w.CreateObject("Full", &go.transform());
        RectTransform& rt = full.AddComponent<RectTransform>();
        rt.Stretch();
        // The expected size is the window's own at every scale, because screenRect is in pixels:
        // the canvas size in units times the scale gives the window back.
        ExpectRect(rt.screenRect(), {0, 0, float(c.w), float(c.h)}, "stretched child covers the screen");
    }
}

TEST(UiLayout, AnchorsAndPivotsPlaceObjectsAtEverySize) {
    // Each setup is laid out in a portrait and a landscape window (matching the height, so a
    // canvas unit is screen height / 1920 pixels).
    struct Setup {
        const char* name;
        // These are canvas units with y up. For the corner button the pivot sits 20 units left of
        // and 30 below the window's top-right corner, which is 10 and 15 pixels at scale 0.5. Its
        // 200 x 100 units become 100 x 50 pixels, so its left edge is at 540 - 10 - 100 = 430 and
        // its top at 15.
        Vector2 amin, amax, pivot, size, pos;
        // Expected pixels with y down. The banner shows the stretch: 1080 - 40 = 1040 units, or
        // 520 pixels wide, with its lower edge 10 pixels above the window's bottom and its top at
        // 960 - 10 - 80 = 870.
        UiRect portrait;   // 540 x 960, scale 0.5
        UiRect landscape;  // 1600 x 960, scale 0.5
    } setups[] = {
        {"top-right corner button",
         {1, 1},
         {1, 1},
         {1, 1},
         {200, 100},
         {-20, -30},
         {540 - 110, 15, 100, 50},
         {1600 - 110, 15, 100, 50}},
        {"bottom-left with centre pivot",
         {0, 0},
         {0, 0},
         {0.5f, 0.5f},
         {100, 100},
         {100, 100},
         {25, 960 - 75, 50, 50},
         {25, 960 - 75, 50, 50}},
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {400, 200},
         {0, 0},
         {270 - 100, 480 - 50, 200, 100},
         {800 - 100, 480 - 50, 200, 100}},
        {"bottom banner stretched across",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {-40, 160},
         {0, 20},
         {10, 960 - 90, 520, 80},
         {10, 960 - 90, 1580, 80}},
        {"right half, full height",
         {0.5f, 0},
         {1, 1},
         {0, 0.5f},
         {0, 0},
         {0, 0},
         {270, 0, 270, 960},
         {800, 0, 800, 960}},
    };
    for (const Setup& s : setups) {
        for (int landscape = 0; landscape < 2; ++landscape) {
            World w(Screen(landscape ? 1600 : 540, 960));
            // A match of 1 lets the height alone decide, so both windows scale by 960 / 1920 = 0.5
            // and differ just in canvas width: 1080 units against 3200. Any other match would
            // change the landscape scale and the expected numbers with it.
            GameObject& canvas = MakeCanvas(w, "Canvas", 0, 1.0f);
            GameObject& go = w.CreateObject(s.name, &canvas.transform());
            RectTransform& rt = Rect(go, s.amin, s.amax, s.pivot, s.size, s.pos);
            ExpectRect(rt.screenRect(), landscape ? s.landscape : s.portrait,
                       std::string(s.name) + (landscape ? " landscape" : " portrait"));
        }
    }
}

// The scale is 1 here, so units equal pixels. The panel covers x 340 to 740 and y 760 to 1160, and
// each step changes one transform and checks where the 100-unit child in its lower-left corner
// goes. Steps build on the state left by earlier ones, so their order matters.
TEST(UiLayout, ChildrenFollowTheirParentsRectScaleAndRotation) {
    World w(Screen(1080, 1920));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    GameObject& panel = w.CreateObject("Panel", &canvas.transform());
    Rect(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0});
    GameObject& corner = w.CreateObject("Corner", &panel.transform());
    RectTransform& c = Rect(corner, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {0, 0});
    ExpectRect(c.screenRect(), {340, 960 + 100, 100, 100}, "bottom-left corner of the panel");

    // A scale on the panel's transform shrinks it about its pivot, children included.
    panel.transform().SetLocalScale({0.5f, 0.5f, 1});
    // The panel now covers 440 to 640 by 860 to 1060 about its fixed centre (540, 960), so the
    // child is 50 wide and its top is at 1060 - 50 = 1010.
    ExpectRect(c.screenRect(), {440, 960 + 50, 50, 50}, "scaled about the panel's pivot");
    // The child's own scale works about its own pivot (its lower-left corner here).
    corner.transform().SetLocalScale({2, 2, 1});
    // The scales multiply to 0.5 * 2 = 1, so the child is 100 wide again. Its lower-left corner
    // stays at (440, 1060), which puts the top at 960.
    ExpectRect(c.screenRect(), {440, 960, 100, 100}, "child scaled about its pivot");

    // The local position moves the object (and its children) by canvas units, y up, on top of
    // its layout: what a slide-in clip keys.
    panel.transform().SetLocalPosition({30, -120, 0});
    // The panel's own scale of 0.5 does not shrink its own movement: the child shifts by the full
    // 30 and 120 units.
    ExpectRect(c.screenRect(), {440 + 30, 960 + 120, 100, 100}, "panel moved right and down");
    panel.transform().SetLocalPosition({0, 0, 0});

    // A quarter turn of the panel (counter-clockwise on screen) takes its lower-left corner to
    // the lower right.
    panel.transform().SetLocalScale({1, 1, 1});
    // Both scales return to 1 so that the turn is tested by itself.
    corner.transform().SetLocalScale({1, 1, 1});
    panel.transform().SetLocalEulerAngles({0, 0, 90});
    // Measured from the panel's centre with y up, the child spans -200 to -100 on both axes. A
    // quarter turn maps (x, y) to (-y, x), giving x 100 to 200 and y -200 to -100, hence 640
    // across and 1060 down on screen.
    ExpectRect(c.screenRect(), {640, 960 + 100, 100, 100}, "rotated panel");
}

TEST(UiLayout, LocalPointsAreYUpFromThePivotAndRoundTrip) {
    World w(Screen(540, 960));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    GameObject& view = w.CreateObject("Viewport", &canvas.transform());
    // At scale 0.5 this puts the viewport at (50, 100) on screen, 300 x 200 pixels in size.
    RectTransform& rt = Rect(view, {0, 1}, {0, 1}, {0, 1}, {600, 400}, {100, -200});
    const UiRect local = rt.rect();
    // The local rectangle's y is its lower edge, since local y runs up: with the pivot at the top,
    // the box hangs from -400 to 0.
    ExpectRect(local, {0, -400, 600, 400}, "pivot at the top-left corner");
    Vector2 p;
    // The point is 150 pixels right of the pivot and 100 below it. Dividing by the scale of 0.5
    // and turning y over gives (300, -200).
    ASSERT_TRUE(rt.ScreenPointToLocalPoint({50 + 150, 100 + 100}, p));
    EXPECT_NEAR(p.x, 300, 1e-3);
    EXPECT_NEAR(p.y, -200, 1e-3);  // below the pivot is negative
    Vector2 back;
    ASSERT_TRUE(rt.LocalToScreen(p, back));
    EXPECT_NEAR(back.x, 200, 1e-3);
    EXPECT_NEAR(back.y, 200, 1e-3);

    // An object without a RectTransform fills its parent.
    GameObject& plain = w.CreateObject("Plain", &view.transform());
    UiRect r;
    ASSERT_TRUE(sb::UiSystem::ScreenRectOf(plain, r));
    ExpectRect(r, {50, 100, 300, 200}, "fills the viewport");

    // Outside any canvas there is no screen point; a zero scale has no inverse.
    GameObject& loose = w.CreateObject("Loose");
    RectTransform& lr = loose.AddComponent<RectTransform>();
    EXPECT_FALSE(lr.ScreenPointToLocalPoint({1, 1}, p));
    EXPECT_FALSE(sb::UiSystem::ScreenRectOf(loose, r));
    // Flattening x alone is enough to make the conversion fail; y keeps its scale of 1.
    view.transform().SetLocalScale({0, 1, 1});
    EXPECT_FALSE(rt.ScreenPointToLocalPoint({1, 1}, p));
}

// The pivot is off centre on both axes, so an offset setter that moved the pivot without allowing
// for the new size would put the kept corner in the wrong place.
TEST(UiLayout, OffsetsAndStretchKeepTheOtherCorner) {
    World w(Screen(1080, 1920));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    GameObject& go = w.CreateObject("Box", &canvas.transform());
    RectTransform& rt = Rect(go, {0, 0}, {1, 1}, {0.25f, 0.75f}, {0, 0}, {0, 0});
    // The insets go left, bottom, right, top. The lower two become offsetMin as they are, and the
    // upper two become offsetMax with their signs reversed, because offsets point right and up
    // from the anchors.
    rt.Stretch(10, 20, 30, 40);
    ExpectRect(rt.screenRect(), {10, 40, 1080 - 40, 1920 - 60}, "insets from every edge");
    EXPECT_NEAR(rt.offsetMin().x, 10, 1e-4);
    EXPECT_NEAR(rt.offsetMin().y, 20, 1e-4);
    EXPECT_NEAR(rt.offsetMax().x, -30, 1e-4);
    EXPECT_NEAR(rt.offsetMax().y, -40, 1e-4);
    rt.SetOffsetMin({0, 0});
    ExpectRect(rt.screenRect(), {0, 40, 1080 - 30, 1920 - 40}, "lower-left moved, upper-right kept");
    rt.SetOffsetMax({-100, -100});
    ExpectRect(rt.screenRect(), {0, 100, 1080 - 100, 1920 - 100}, "upper-right moved, lower-left kept");
}

// ---------------------------------------------------------------------------------------------
// Drawing

std::vector<UiDrawCommand> Commands(const sb::UiDrawList& l) {
    // Copies the entries so that they can be compared after later frames. A mesh entry holds just
    // a range into the list's vertices, so the tests that read geometry keep the list itself
    // instead.
    std::vector<UiDrawCommand> out;
    for (std::size_t i = 0; i < l.size(); ++i) out.push_back(l[i]);
    return out;
}

// Places an image by a rectangle measured in canvas units from the parent's top-left corner, y
// down. The y is negated because anchored positions run up: {100, 200, 300, 100} under a root
// canvas at scale 0.5 lands at (50, 100), 150 x 50 pixels.
Image& Box(World& w, GameObject& parent, const char* name, Color c, UiRect r) {
    GameObject& go = w.CreateObject(name, &parent.transform());
    Rect(go, {0, 1}, {0, 1}, {0, 1}, {r.width, r.height}, {r.x, -r.y});
    Image& img = go.AddComponent<Image>();
    img.SetColor(c);
    return img;
}

TEST(UiDraw, CanvasesDrawBackToFrontInSortOrderAndHierarchyOrder) {
    World w(Screen(1080, 1920));
    // This canvas is created first but has the higher sort order, so creation order and sort order
    // disagree and the test can tell which one decides.
    GameObject& top = MakeCanvas(w, "Top", 5);
    GameObject& bottom = MakeCanvas(w, "Bottom", -1);
    Image& a = Box(w, top, "A", Color{1, 0, 0, 1}, {0, 0, 10, 10});
    Box(w, a.gameObject(), "A child", Color{0, 1, 0, 1}, {0, 0, 5, 5});
    Box(w, top, "B", Color{0, 0, 1, 1}, {0, 0, 10, 10});
    Box(w, bottom, "Under", Color{1, 1, 0, 1}, {0, 0, 10, 10});
    Box(w, bottom, "Hidden", Color{1, 1, 1, 1}, {0, 0, 10, 10}).gameObject().SetActive(false);

    // Names each command by its colour. Yellow must be tested before red and green, as it has both
    // at 1. The hidden box is white and would read as a second "Under", so drawing it would also
    // break the comparison.
    auto order = [&] {
        std::vector<std::string> names;
        for (const UiDrawCommand& c : Commands(DrawList(w))) {
            const Color k = c.color;
            names.push_back(k.r == 1 && k.g == 1 ? "Under" : k.r == 1 ? "A" : k.g == 1 ? "A child" : "B");
        }
        return names;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"Under", "A", "A child", "B"}));
    // The screen manager raises a canvas by its sort order; a disabled canvas draws nothing.
    bottom.GetComponent<Canvas>()->SetSortOrder(9000);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "A child", "B", "Under"}));
    top.GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(order(), (std::vector<std::string>{"Under"}));
}

// The expected alpha is the graphic's own colour alpha times that of every group from its object
// upwards. A parent graphic's colour alpha does not pass to its children, which is why Outer uses
// 0.8 and Inner 1.
TEST(UiDraw, AlphaMultipliesThroughCanvasGroupsUnlessAGroupIgnoresItsParents) {
    World w(Screen(1080, 1920));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    canvas.AddComponent<CanvasGroup>().SetAlpha(0.5f);
    Image& outer = Box(w, canvas, "Outer", Color{1, 1, 1, 0.8f}, {0, 0, 100, 100});
    outer.gameObject().AddComponent<CanvasGroup>().SetAlpha(0.5f);
    Image& inner = Box(w, outer.gameObject(), "Inner", Color{1, 1, 1, 1}, {0, 0, 50, 50});
    CanvasGroup& own = inner.gameObject().AddComponent<CanvasGroup>();
    own.SetAlpha(0.9f);

    auto alphas = [&] {
        std::vector<float> out;
        for (const UiDrawCommand& c : Commands(DrawList(w))) out.push_back(c.color.a);
        return out;
    };
    std::vector<float> a = alphas();
    ASSERT_EQ(a.size(), 2u);
    // Outer gets 0.8 * 0.5 * 0.5 = 0.2. Inner gets 1 * 0.9 * 0.5 * 0.5 = 0.225, with no trace of
    // Outer's 0.8.
    EXPECT_NEAR(a[0], 0.8f * 0.25f, 1e-5);
    EXPECT_NEAR(a[1], 0.9f * 0.25f, 1e-5);
    own.SetIgnoreParentGroups(true);
    a = alphas();
    ASSERT_EQ(a.size(), 2u);
    // Cutting off the parents leaves Inner with its own group's 0.9 alone.
    EXPECT_NEAR(a[1], 0.9f, 1e-5);
    // A fully transparent group hides its graphics from the draw list (they still take raycasts).
    canvas.GetComponent<CanvasGroup>()->SetAlpha(0);
    a = alphas();
    // Outer now multiplies to zero and drops out, while Inner, which ignores its parents, stays
    // and moves up to index 0.
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NEAR(a[0], 0.9f, 1e-5);
    // Both images cover this point; the child, drawn after its parent, is the one returned.
    EXPECT_EQ(sb::UiSystem::Of(w).Raycast({10, 10}), &inner);
}

TEST(UiDraw, ShadowsTextsAndRoundedRectsReachTheListInPixels) {
    World w(Screen(540, 960));  // scale 0.5
    GameObject& canvas = MakeCanvas(w, "Canvas");
    Image& panel = Box(w, canvas, "Panel", Color{1, 1, 1, 1}, {100, 200, 300, 100});
    // 40 units stay below half the 100-unit height, so the expected radius is plainly 40 * 0.5 =
    // 20 pixels.
    panel.SetCornerRadius(40);
    sb::Shadow& shadow = panel.gameObject().AddComponent<sb::Shadow>();
    shadow.SetEffectColor({0.725f, 0.196f, 0.196f, 0.7f});
    // Effect distances run y up, so -12 units mean 6 pixels down at scale 0.5: from 100 to 106 on
    // screen.
    shadow.SetEffectDistance({0, -12});
    GameObject& label = w.CreateObject("Label", &panel.transform());
    label.AddComponent<RectTransform>().Stretch();
    sb::Text& text = label.AddComponent<sb::Text>();
    text.SetFormat("{0} gems", 25);
    text.SetFont(sb::UiFont::Display);
    text.SetFontSize(60);
    text.SetAlignment(sb::TextAnchor::MiddleLeft);
    text.SetColor({0, 0, 0, 0.5f});

    const auto cmds = Commands(DrawList(w));
    // The shadow comes just before its graphic, and the child text follows both.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].kind, UiDrawCommand::Kind::Rect);  // the shadow, behind
    ExpectRect(cmds[0].rect, {50, 100 + 6, 150, 50}, "shadow moved down by 12 units");
    EXPECT_NEAR(cmds[0].color.r, 0.725f, 1e-5);
    EXPECT_NEAR(cmds[0].color.a, 0.7f, 1e-5);
    EXPECT_EQ(cmds[1].kind, UiDrawCommand::Kind::Rect);
    ExpectRect(cmds[1].rect, {50, 100, 150, 50}, "panel");
    EXPECT_NEAR(cmds[1].radius, 20, 1e-4);  // 40 units, capped at half the height, in pixels
    EXPECT_EQ(cmds[2].kind, UiDrawCommand::Kind::Text);
    EXPECT_EQ(cmds[2].text, "25 gems");
    EXPECT_EQ(cmds[2].font, sb::UiFont::Display);
    EXPECT_EQ(cmds[2].align, sb::TextAnchor::MiddleLeft);
    EXPECT_NEAR(cmds[2].fontSize, 30, 1e-4);
    EXPECT_NEAR(cmds[2].color.a, 0.5f, 1e-5);

    // A disabled shadow is not drawn; with its own alpha only, it ignores the graphic's.
    shadow.SetEnabled(false);
    EXPECT_EQ(Commands(DrawList(w)).size(), 2u);
    shadow.SetEnabled(true);
    shadow.SetUseGraphicAlpha(false);
    // Halving the panel's alpha separates the two modes: the shadow stays at 0.7 when it uses its
    // own alpha, and drops to 0.7 * 0.5 = 0.35 when it takes the graphic's into account.
    panel.SetColor({1, 1, 1, 0.5f});
    EXPECT_NEAR(Commands(DrawList(w))[0].color.a, 0.7f, 1e-5);
    shadow.SetUseGraphicAlpha(true);
    EXPECT_NEAR(Commands(DrawList(w))[0].color.a, 0.35f, 1e-5);
}

TEST(UiDraw, SpritesRawImagesAndLinearFillsCarryTheirUv) {
    World w(Screen(1080, 1920));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    sb::Texture2D tex(8, 8);
    // The rectangle is x, y, width and height as fractions of the texture: the right half across
    // and the first half down. It does not start at zero or span the whole texture, so a fill that
    // ignored the sprite's own rectangle would give the wrong uv.
    const sb::Sprite sprite{"Atlas part", &tex, {0.5f, 0, 0.5f, 0.5f}};
    Image& bar = Box(w, canvas, "Bar", Color{1, 1, 1, 1}, {0, 0, 200, 100});
    bar.SetSprite(&sprite);
    bar.SetType(Image::Type::Filled);
    bar.SetFillMethod(Image::FillMethod::Horizontal);
    bar.SetFillAmount(0.25f);
    GameObject& shot = w.CreateObject("Shot", &canvas.transform());
    Rect(shot, {0, 1}, {0, 1}, {0, 1}, {100, 100}, {300, 0});
    sb::RawImage& raw = shot.AddComponent<sb::RawImage>();
    raw.SetTexture(&tex);
    raw.SetUvRect({0.1f, 0.2f, 0.5f, 0.5f});

    auto cmds = Commands(DrawList(w));
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].kind, UiDrawCommand::Kind::Image);
    EXPECT_EQ(cmds[0].texture, &tex);
    ExpectRect(cmds[0].rect, {0, 0, 50, 100}, "a quarter from the left");
    // The fill cuts the picture as well as the box, which keeps it from being squeezed: 200 * 0.25
    // = 50 pixels wide, and 0.5 * 0.25 = 0.125 of the texture.
    ExpectRect(cmds[0].uvRect, {0.5f, 0, 0.125f, 0.5f}, "the same quarter of the sprite");
    EXPECT_EQ(cmds[1].texture, &tex);
    ExpectRect(cmds[1].uvRect, {0.1f, 0.2f, 0.5f, 0.5f}, "raw image uv");

    // Vertical from the bottom keeps the lower part of the rectangle and of the picture.
    bar.SetFillMethod(Image::FillMethod::Vertical);
    bar.SetFillAmount(0.5f);
    cmds = Commands(DrawList(w));
    ExpectRect(cmds[0].rect, {0, 50, 200, 50}, "lower half");
    // Texture y runs down like the screen, so the lower half starts at 0 + 0.5 * 0.5 = 0.25.
    ExpectRect(cmds[0].uvRect, {0.5f, 0.25f, 0.5f, 0.25f}, "lower half of the sprite");
    // The override sprite wins while set.
    const sb::Sprite pressed{"Pressed", &tex, {0, 0, 1, 1}};
    bar.SetOverrideSprite(&pressed);
    // Leaving the filled type removes the half cut, so the whole of the override's uv is expected.
    bar.SetType(Image::Type::Simple);
    cmds = Commands(DrawList(w));
    ExpectRect(cmds[0].uvRect, {0, 0, 1, 1}, "override sprite");
}

// Sums half the absolute cross product of each run of three vertices, so winding does not matter
// but overlapping triangles count twice. Corners (0, 0), (100, 0) and (0, 100) give 5000. An empty
// range gives 0, and leftover vertices that do not make a triangle are skipped.
float MeshArea(const sb::UiDrawList& l, const UiDrawCommand& c) {
    float area = 0;
    for (uint32_t i = c.firstVertex; i + 2 < c.firstVertex + c.vertexCount; i += 3) {
        const Vector2 a = l.vertices()[i].position, b = l.vertices()[i + 1].position, d = l.vertices()[i + 2].position;
        area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

TEST(UiDraw, RadialFillCoversItsShareOfTheRectangle) {
    // By symmetry a radial fill from the top covers exactly these shares of a centred rectangle.
    struct Case {
        // An eighth of a turn matches an eighth of the area in a square: the triangle from the
        // centre to the top middle and a top corner is 50 * 50 / 2 = 1250 of 10000. In a 300 x 100
        // box it would be 1250 of 30000, so the oblong cases keep to quarter turns and their
        // multiples.
        float w, h, fill, share;
    } cases[] = {{100, 100, 0.125f, 0.125f}, {100, 100, 0.25f, 0.25f}, {100, 100, 0.5f, 0.5f},  {100, 100, 1.0f, 1.0f},
                 {300, 100, 0.5f, 0.5f},     {300, 100, 1.0f, 1.0f},   {100, 300, 0.25f, 0.25f}};
    for (const Case& c : cases)
        for (bool clockwise : {true, false}) {
            World w(Screen(1080, 1920));
            GameObject& canvas = MakeCanvas(w, "Canvas");
            Image& ring = Box(w, canvas, "Ring", Color{1, 1, 1, 1}, {0, 0, c.w, c.h});
            ring.SetType(Image::Type::Filled);
            ring.SetFillMethod(Image::FillMethod::Radial360);
            // The direction changes which side is covered, not how much, so both directions share
            // one expected area.
            ring.SetFillClockwise(clockwise);
            ring.SetFillAmount(c.fill);
            const sb::UiDrawList& l = DrawList(w);
            ASSERT_EQ(l.size(), 1u);
            // A full fill is also expected as a mesh, not as a plain rectangle.
            ASSERT_EQ(l[0].kind, UiDrawCommand::Kind::Mesh);
            EXPECT_NEAR(MeshArea(l, l[0]) / (c.w * c.h), c.share, 1e-3)
                << c.w << "x" << c.h << " fill " << c.fill << (clockwise ? " cw" : " ccw");
        }
}

// Mirrors left-right about the rectangle's centre, whether or not it is enabled.
class Mirror : public sb::MeshEffect {
public:
    // Lets the test see that the effect ran, and how often, even while it is disabled.
    int calls = 0;
    void ModifyMesh(std::vector<sb::UiVertex>& v) override {
        ++calls;
        // The centre is in local units measured from the pivot, the same space as the vertices.
        // For a 200-unit box with its pivot on the left edge it is 100, so a vertex at 0 moves to
        // 200 and one at 200 moves to 0.
        const float cx = GetComponent<RectTransform>()->rect().center().x;
        for (auto& p : v) p.position.x = 2 * cx - p.position.x;
    }
};

TEST(UiDraw, MeshEffectsRewriteTheGraphicsVertices) {
    World w(Screen(1080, 1920));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    Image& arrow = Box(w, canvas, "Arrow", Color{1, 1, 1, 1}, {100, 100, 200, 100});
    // The pivot's x stays 0, so the box still spans 100 to 300. Mirroring about the pivot by
    // mistake would give -100 to 100, which the checks on x0 and x1 below would catch.
    arrow.gameObject().GetComponent<RectTransform>()->SetPivot({0, 0});  // not the centre
    Mirror& mirror = arrow.gameObject().AddComponent<Mirror>();
    mirror.SetEnabled(false);

    const sb::UiDrawList& l = DrawList(w);
    ASSERT_EQ(l.size(), 1u);
    ASSERT_EQ(l[0].kind, UiDrawCommand::Kind::Mesh);
    EXPECT_EQ(mirror.calls, 1);
    // The first vertex is the lower-left corner; mirrored it stands at the lower right, and the
    // rectangle stays where it was.
    const auto& v = l.vertices();
    EXPECT_NEAR(v[l[0].firstVertex].position.x, 300, 1e-3);
    float x0 = 1e9f, x1 = -1e9f;
    // Vertices are found from firstVertex on, since the command refers to a range of the shared
    // array.
    for (uint32_t i = 0; i < l[0].vertexCount; ++i) {
        x0 = std::min(x0, v[l[0].firstVertex + i].position.x);
        x1 = std::max(x1, v[l[0].firstVertex + i].position.x);
    }
    EXPECT_NEAR(x0, 100, 1e-3);
    EXPECT_NEAR(x1, 300, 1e-3);

    // On a text the box is mirrored and the backend is told to mirror the glyphs.
    arrow.SetEnabled(false);
    GameObject& label = w.CreateObject("Label", &canvas.transform());
    Rect(label, {0, 1}, {0, 1}, {0, 1}, {200, 50}, {0, 0});
    label.AddComponent<sb::Text>().SetText("<");
    label.AddComponent<Mirror>();
    const sb::UiDrawList& l2 = DrawList(w);
    ASSERT_EQ(l2.size(), 1u);
    EXPECT_EQ(l2[0].kind, UiDrawCommand::Kind::Text);
    EXPECT_TRUE(l2[0].flipX);
    EXPECT_FALSE(l2[0].flipY);
    ExpectRect(l2[0].rect, {0, 0, 200, 50}, "mirrored text box");
    // A negative scale mirrors too; mirroring twice shows the text the right way round.
    label.transform().SetLocalScale({-1, 1, 1});
    const sb::UiDrawList& l3 = DrawList(w);
    ASSERT_EQ(l3.size(), 1u);
    EXPECT_FALSE(l3[0].flipX);
    // The flip about the pivot at x = 0 carries the box from 0..200 to -200..0, while the effect's
    // mirror about the box's centre leaves its extent alone.
    ExpectRect(l3[0].rect, {-200, 0, 200, 50}, "mirrored about its top-left pivot");
}

TEST(UiDraw, CrossFadeTintsOverRealTimeApartFromTheColour) {
    World w(Screen(1080, 1920));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    Image& img = Box(w, canvas, "Button", Color{1, 1, 1, 0.5f}, {0, 0, 10, 10});
    w.time().timeScale = 0;  // paused game: the fade still runs
    // The arguments after the target colour are the duration, whether to ignore the time scale,
    // and whether to fade alpha too.
    img.CrossFadeColor({0.5f, 0.5f, 0.5f, 0.2f}, 0.1f, true, false);
    // One request serves both frames below.
    sb::WorldTestHook::WantUiDrawList(w);
    w.Frame(0.05);
    const UiDrawCommand half = sb::WorldTestHook::UiDrawListOf(w)->operator[](0);
    // Half of the 0.1 seconds has passed, so red is midway between 1 and 0.5. The target alpha of
    // 0.2 must leave no mark.
    EXPECT_NEAR(half.color.r, 0.75f, 1e-3);
    EXPECT_NEAR(half.color.a, 0.5f, 1e-5);  // alpha kept: useAlpha was false
    w.Frame(0.1);
    // This frame runs past the end of the fade, and the tint stops at its target instead of
    // overshooting.
    EXPECT_NEAR(sb::WorldTestHook::UiDrawListOf(w)->operator[](0).color.r, 0.5f, 1e-5);
    EXPECT_EQ(img.color(), (Color{1, 1, 1, 0.5f}));
    // A zero duration takes effect at once, with no frame run before the tint is read.
    img.CrossFadeColor({1, 1, 1, 1}, 0, true, true);
    EXPECT_EQ(img.tintColor(), (Color{1, 1, 1, 1}));
}

}  // namespace

namespace {

TEST(UiDraw, TurnedGraphicsDrawAsTrianglesAndAreHitWhereTheyAre) {
    World w(Screen(1080, 1920));
    GameObject& canvas = MakeCanvas(w, "Canvas");
    GameObject& bar = w.CreateObject("Bar", &canvas.transform());
    Rect(bar, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, 0});
    Image& img = bar.AddComponent<Image>();
    bar.transform().SetLocalEulerAngles({0, 0, 90});  // now 100 wide, 400 tall on screen

    const sb::UiDrawList& l = DrawList(w);
    ASSERT_EQ(l.size(), 1u);
    // An upright rectangle command cannot describe a turned box, so the graphic arrives as
    // triangles already in screen pixels.
    ASSERT_EQ(l[0].kind, UiDrawCommand::Kind::Mesh);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (uint32_t i = 0; i < l[0].vertexCount; ++i) {
        const Vector2 p = l.vertices()[l[0].firstVertex + i].position;
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    EXPECT_NEAR(x0, 540 - 50, 1e-3);
    EXPECT_NEAR(x1, 540 + 50, 1e-3);
    EXPECT_NEAR(y0, 960 - 200, 1e-3);
    EXPECT_NEAR(y1, 960 + 200, 1e-3);
    // Bounds alone would also fit a shape that touches the same four sides; the area confirms that
    // the box is filled. The tolerance is wider because the sum is around 40000.
    EXPECT_NEAR(MeshArea(l, l[0]), 400 * 100, 1e-1);

    sb::UiSystem& ui = sb::UiSystem::Of(w);
    // The bar now reaches 50 pixels to each side of the centre and 200 above and below. This point
    // is 150 below, inside the turned bar but outside the 50-pixel half height it had before; the
    // next one is the reverse.
    EXPECT_EQ(ui.Raycast({540, 960 + 150}), &img);     // inside the turned bar
    EXPECT_EQ(ui.Raycast({540 + 150, 960}), nullptr);  // where it lay before the turn
}

}  // namespace
