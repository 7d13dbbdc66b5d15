// The screen's safe area: what Screen::safeArea makes of the insets a phone reports, how content
// stretched into it is laid out, and that the game's screens, popups and the banner keep every
// button and text out of a notch and a home indicator while their backgrounds fill the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "engine/system_overlay.h"
#include "engine/ui_draw.h"
#include "engine/world_test_hook.h"
#include "road_fixture.h"
#include "screens/GButton.h"
#include "screens/GOverlay.h"
#include "screens/GStateManager.h"
#include "sdk/ads_network.h"

namespace {

// The inset initialisers in these tests run top, bottom, left, right, as the expected rectangles
// show: {0, 63, 141, 141} on 2532 x 1170 leaves x = 141, width 2250 and height 1107. The command
// line tested further down uses another order, so values can't be copied from one to the other.
sb::ApplicationInfo Phone(sb::ApplicationInfo::Insets insets, int w = 1170, int h = 2532) {
    sb::ApplicationInfo info;
    info.screenWidth = w;
    info.screenHeight = h;
    info.safeInsets = insets;
    return info;
}

// Strict containment: all four edges count, also on a side that has no inset. y grows downwards
// here, so yMax is the lower edge.
bool Inside(const sb::UiRect& r, const sb::ScreenRect& safe) {
    constexpr float kSlack = 0.5f;  // rounding of the layout's arithmetic
    return r.x >= static_cast<float>(safe.x) - kSlack && r.y >= static_cast<float>(safe.y) - kSlack &&
           r.xMax() <= static_cast<float>(safe.x + safe.width) + kSlack &&
           r.yMax() <= static_cast<float>(safe.y + safe.height) + kSlack;
}

// Whether `r` reaches into an inset of the screen: a notch's or a home indicator's strip. A text
// box wider than the screen at an edge without an inset (its glyphs centred on screen) does not.
bool InAnInset(const sb::UiRect& r, const sb::ScreenRect& safe, int screenW, int screenH) {
    // The same half pixel of rounding as in Inside, so a rect lying exactly on the safe edge isn't
    // reported.
    constexpr float kSlack = 0.5f;
    const float x0 = static_cast<float>(safe.x), y0 = static_cast<float>(safe.y);
    const float x1 = static_cast<float>(safe.x + safe.width), y1 = static_cast<float>(safe.y + safe.height);
    // Each edge is tested only if the safe area stops short of the screen there. With insets of
    // 141 and 102 on a 1170 x 2532 screen, a text starting at x = -20 passes because safe.x is 0,
    // while one starting at y = 130 is reported because 130 is less than 140.5.
    return (safe.y > 0 && r.y < y0 - kSlack) || (safe.y + safe.height < screenH && r.yMax() > y1 + kSlack) ||
           (safe.x > 0 && r.x < x0 - kSlack) || (safe.x + safe.width < screenW && r.xMax() > x1 + kSlack);
}

TEST(SafeArea, IsTheScreenLessItsInsetsAndNeverLeavesTheScreen) {
    struct Case {
        const char* what;
        sb::ApplicationInfo::Insets insets;
        int w, h;
        sb::ScreenRect expected;
    };
    // The last two rows pin the clamping: the origin stays on the screen and the size never drops
    // below one pixel. A top inset of 900 on 960 rows leaves 960 - 1800, so the height becomes 1;
    // a left inset of 600 on 540 columns is pulled back to x = 539 with width 1.
    const Case cases[] = {
        {"no insets: the whole screen", {}, 540, 960, {0, 0, 540, 960}},
        {"a notch and a home indicator", {141, 102, 0, 0}, 1170, 2532, {0, 141, 1170, 2289}},
        {"landscape: the notch at the side", {0, 63, 141, 141}, 2532, 1170, {141, 0, 2250, 1107}},
        {"negative insets count as none", {-20, -1, -5, -5}, 540, 960, {0, 0, 540, 960}},
        {"insets larger than the screen keep a row", {900, 900, 0, 0}, 540, 960, {0, 900, 540, 1}},
        {"insets larger than the screen keep a column", {0, 0, 600, 600}, 540, 960, {539, 0, 1, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb::World world(Phone(c.insets, c.w, c.h), 1);
        const sb::ScreenRect r = sb::SafeAreaOf(world);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(SafeArea, ComesFromTheCommandLineAsTopRightBottomLeft) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        int top, right, bottom, left;
    };
    // The accepted rows use different numbers for the sides so that a swapped pair shows up. The
    // rejected ones cover too few values, too many, a negative one, an empty one and a flag with
    // nothing after it.
    const Case cases[] = {
        {{"x", "--safe-insets", "141,0,102,0"}, true, 141, 0, 102, 0},
        {{"x", "--safe-insets", "1,2,3,4"}, true, 1, 2, 3, 4},
        {{"x", "--safe-insets", "1,2,3"}, false, 0, 0, 0, 0},
        {{"x", "--safe-insets", "1,2,3,4,5"}, false, 0, 0, 0, 0},
        {{"x", "--safe-insets", "1,-2,3,4"}, false, 0, 0, 0, 0},
        {{"x", "--safe-insets", "1,,3,4"}, false, 0, 0, 0, 0},
        {{"x", "--safe-insets"}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The last case has no third argument, so the size is checked before args[2] is read.
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : "(none)");
        sb::Options o;
        std::string error;
        std::vector<char*> argv;
        // argv needs char*, but these point at string literals, so the parser must not write
        // through them.
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(sb::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error), c.ok) << error;
        // For a rejected line only the return value is checked; the zeros in those rows are never
        // compared.
        if (!c.ok) continue;
        EXPECT_EQ(o.safeTop, c.top);
        EXPECT_EQ(o.safeRight, c.right);
        EXPECT_EQ(o.safeBottom, c.bottom);
        EXPECT_EQ(o.safeLeft, c.left);
    }
}

// A root canvas with a full-screen background and content fitted to the safe area, a button
// anchored to the content's top and a text anchored to its bottom.
TEST(SafeArea, ContentFitsTheSafeAreaWhileTheBackgroundFillsTheScreen) {
    // Four different insets, so that mixed-up sides can't cancel out. The safe area runs from x =
    // 30 to 1170 - 10 = 1160 and from y = 141 to 2532 - 102 = 2430.
    sb::World world(Phone({141, 102, 30, 10}), 1);
    sb::GameObject& root = world.CreateObject("Canvas");
    root.AddComponent<sb::Canvas>();
    sb::GameObject& bg = world.CreateObject("Background", &root.transform());
    bg.AddComponent<sb::RectTransform>().Stretch();
    sb::GameObject& content = world.CreateObject("Content", &root.transform());
    sb::RectTransform& crt = content.AddComponent<sb::RectTransform>();
    crt.Stretch();
    crt.SetFitsSafeArea(true);
    sb::GameObject& top = world.CreateObject("Top", &content.transform());
    sb::RectTransform& trt = top.AddComponent<sb::RectTransform>();
    // Anchors and pivot measure y upwards, so {1, 1} is the top right corner, while screenRect
    // measures y downwards and reports that same edge as y = 141.
    trt.SetAnchors({1, 1}, {1, 1});
    trt.SetPivot({1, 1});
    trt.SetSizeDelta({120, 120});
    sb::GameObject& bottom = world.CreateObject("Bottom", &content.transform());
    sb::RectTransform& brt = bottom.AddComponent<sb::RectTransform>();
    // Stretched along the bottom edge of the content: a width delta of 0 keeps the content's full
    // width, and the pivot at y = 0 makes the 80 units grow upwards from it.
    brt.SetAnchors({0, 0}, {1, 0});
    brt.SetPivot({0.5f, 0});
    brt.SetSizeDelta({0, 80});

    const sb::ScreenRect safe = sb::SafeAreaOf(world);
    const sb::UiRect full = bg.GetComponent<sb::RectTransform>()->screenRect();
    EXPECT_NEAR(full.x, 0, 0.5f);
    EXPECT_NEAR(full.y, 0, 0.5f);
    EXPECT_NEAR(full.width, 1170, 0.5f);
    EXPECT_NEAR(full.height, 2532, 0.5f);
    const sb::UiRect c = crt.screenRect();
    EXPECT_NEAR(c.x, 30, 0.5f);
    EXPECT_NEAR(c.y, 141, 0.5f);
    EXPECT_NEAR(c.xMax(), 1160, 0.5f);
    EXPECT_NEAR(c.yMax(), 2430, 0.5f);
    const sb::UiRect t = trt.screenRect();
    EXPECT_NEAR(t.xMax(), 1160, 0.5f) << "the top right corner of the safe area, not of the screen";
    EXPECT_NEAR(t.y, 141, 0.5f);
    EXPECT_TRUE(Inside(brt.screenRect(), safe));
    EXPECT_NEAR(brt.screenRect().yMax(), 2430, 0.5f);

    // A moved content (a screen's slide-in) moves from its safe place.
    const float scale = root.GetComponent<sb::Canvas>()->scaleFactor();
    // Local y points up and is in canvas units, so -50 moves the content down by 50 times the
    // canvas scale in screen pixels.
    content.transform().SetLocalPosition({0, -50, 0});
    EXPECT_NEAR(trt.screenRect().y, 141 + 50 * scale, 0.5f);
    content.transform().SetLocalPosition({0, 0, 0});

    // Without insets the content is the whole screen again.
    world.app().info().safeInsets = {};
    // No frame runs between the change of insets and this read, so the rect has to follow the
    // current insets rather than a layout kept from before.
    EXPECT_NEAR(crt.screenRect().height, 2532, 0.5f);
}

// Every button and every drawn text of what is on show lies inside the safe area; named ones
// are reported.
std::vector<std::string> OutsideSafeArea(sb::World& world, std::size_t& texts) {
    const sb::ScreenRect safe = sb::SafeAreaOf(world);
    const int w = world.app().screenWidth(), h = world.app().screenHeight();
    std::vector<std::string> out;
    std::vector<GButton*> buttons;
    if (const GStateManager* screens = world.FindObjectOfType<GStateManager>()) {
        for (GState* s : screens->m_States) s->gameObject().GetComponentsInChildren(buttons);
        for (GOverlay* o : screens->m_Overlays) o->gameObject().GetComponentsInChildren(buttons);
    }
    for (GButton* b : buttons) {
        const auto* rt = b->GetComponent<sb::RectTransform>();
        // Buttons of screens that aren't on show are still found through the manager's lists, so
        // inactive ones are skipped here.
        if (!rt || !b->isActiveAndEnabled()) continue;
        if (InAnInset(rt->screenRect(), safe, w, h)) out.push_back("button " + b->gameObject().name());
    }
    const sb::UiDrawList& list = *sb::WorldTestHook::UiDrawListOf(world);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const sb::UiDrawCommand& c = list[i];
        // Empty and fully transparent texts can't be seen, so they are neither checked nor
        // counted.
        if (c.kind != sb::UiDrawCommand::Kind::Text || c.text.empty() || c.color.a <= 0) continue;
        // Counted before the check and added to the caller's value, which therefore has to start
        // at zero. An empty result means little if nothing was drawn, and the count lets the
        // caller tell the two apart.
        ++texts;
        if (InAnInset(c.rect, safe, w, h))
            out.push_back("text \"" + c.text + "\" at " +
                          testing::PrintToString(std::vector<float>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}));
    }
    return out;
}

struct NotchedRoad : roadtest::RoadWorld {
    NotchedRoad() {
        world.reset();  // one world at a time
        // The draw list request and the content registration below apply to this new world, so
        // both have to come after it is made.
        world = std::make_unique<sb::World>(Phone({141, 102, 0, 0}), 3);
        sb::WorldTestHook::WantUiDrawList(*world);  // headless frames draw nothing otherwise
        sb::content::Register(*world);
    }
    void ExpectAllInside(const char* where) {
        Frame(40);  // the show animations end
        std::size_t texts = 0;
        const std::vector<std::string> outside = OutsideSafeArea(*world, texts);
        EXPECT_GT(texts, 0u) << where << ": the screen's texts are drawn";
        EXPECT_TRUE(outside.empty()) << where << ": " << testing::PrintToString(outside);
    }
};

// Walks through the screens in the order a player can reach them: the menu, each popup opened from
// it and closed again, the run, then the pause popup that Back opens during a run. Each step waits
// for Idle before the next input or check.
TEST_F(NotchedRoad, MenuRunTopBarAndPopupsKeepTheirButtonsAndTextsInsideTheSafeArea) {
    Start();
    ASSERT_TRUE(Idle());
    ExpectAllInside("menu");
    for (const char* button : {"ButtonSetting", "ButtonCredit"}) {
        ASSERT_TRUE(Click(button)) << button;
        ASSERT_TRUE(Idle());
        ExpectAllInside(button);
        Back();
        ASSERT_TRUE(Idle());
    }
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    ASSERT_TRUE(Idle());
    ExpectAllInside("the run's top bar");
    Back();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Popup(), "Pause");
    ExpectAllInside("pause popup");
    // The popup's shield still dims the whole screen, notch and all.
    const sb::UiDrawList& list = *sb::WorldTestHook::UiDrawListOf(*world);
    // Looks for a drawn rect that starts at the top of the screen and is at least 2531.5 high. One
    // fitted to the safe area would start at 141 and be 2289 high, so it can't match. Width and
    // colour aren't checked.
    bool fullScreenDim = false;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].kind == sb::UiDrawCommand::Kind::Rect && list[i].rect.y <= 0.5f && list[i].rect.height >= 2531.5f)
            fullScreenDim = true;
    EXPECT_TRUE(fullScreenDim);
}

TEST(SafeArea, TheBannerSitsAboveTheHomeIndicator) {
    sb::Log::SetQuiet(true);
    sb::World world(Phone({141, 102, 0, 0}), 1);
    sb::sdk::AdsConfig config;
    config.latency = 0;
    {
        // The inner block destroys the banner first and then the network, while the world they
        // were built on still exists and before logging is switched back on.
        sb::sdk::AdsNetwork ads(world, config);
        std::unique_ptr<sb::BannerView> banner =
            ads.CreateBanner("unit", ads.AdaptiveBannerSize(world.app().screenWidth()), sb::AdPosition::Bottom);
        banner->Load();
        banner->Show();
        // The wait is limited to ten frames, so a banner that never shows fails the assertion
        // below instead of hanging the test.
        for (int i = 0; i < 10 && !ads.bannerShown(); ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(1.0 / 60);
        }
        ASSERT_TRUE(ads.bannerShown());
        sb::InputFeed(world.input()).BeginFrame();
        world.Frame(1.0 / 60);
        const sb::UiRect* strip = sb::SystemOverlay::Of(world).FindControl("AdBanner");
        ASSERT_NE(strip, nullptr);
        // The strip's lower edge must lie at 2430, directly on top of the 102 pixel inset. Inside
        // alone would also accept a strip floating higher up.
        EXPECT_NEAR(strip->yMax(), 2532 - 102, 0.5f);
        EXPECT_TRUE(Inside(*strip, sb::SafeAreaOf(world)));
    }
    sb::Log::SetQuiet(false);
}

}  // namespace
