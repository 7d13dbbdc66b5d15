// The scroll view: its arithmetic as tables (rubber band, loop wrap, cubic ease, rounding, the
// short way round the loop), then drags, inertia and snapping, spring back, hard ends, automatic
// scrolls and offsets, all in real time (also with the game's time scale at 0), and a real mouse
// drag through the UI event system.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "characters/GScrollView.h"
#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

using Movement = GScrollView::MovementType;
using sb::GameObject;
using sb::PointerEventData;

constexpr double kDt = 1.0 / 60;

struct ScrollWorld {
    static sb::ApplicationInfo Info() {
        sb::ApplicationInfo info;
        info.screenWidth = 1080;  // the reference size: canvas units are pixels
        info.screenHeight = 1920;
        return info;
    }
    sb::World world{Info()};
    GScrollView* view = nullptr;
    std::vector<int> selected, centred;

    explicit ScrollWorld(int count = 10, Movement type = Movement::Elastic) {
        GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<sb::Canvas>();
        GameObject& viewport = world.CreateObject("Viewport", &canvas.transform());
        sb::RectTransform& rt = viewport.AddComponent<sb::RectTransform>();
        rt.Stretch();
        viewport.AddComponent<sb::Image>().SetColor({0, 0, 0, 0});
        view = &viewport.AddComponent<GScrollView>();
        view->m_Viewport = &rt;
        view->m_DirectionOfRecognize = GScrollView::ScrollDirection::Horizontal;
        view->m_MovementType = type;
        view->SetDataCount(count);
        view->OnItemSelected.Add([this](int i) { selected.push_back(i); });
        view->OnCenterItemChange.Add([this](int i) { centred.push_back(i); });
        Frame();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    static PointerEventData At(float x, sb::PointerButton button = sb::PointerButton::Left) {
        PointerEventData e;
        e.position = {x, 960};
        e.button = button;
        return e;
    }
    void Begin(float x) {
        PointerEventData e = At(x);
        view->OnBeginDrag(e);
    }
    void Drag(float x) {
        PointerEventData e = At(x);
        view->OnDrag(e);
    }
    void End(float x) {
        PointerEventData e = At(x);
        view->OnEndDrag(e);
    }
    // Drags from the screen's right edge at `itemsPerSecond` for `frames` frames (one viewport
    // width, 1080 pixels, is one item), leaving the pointer down.
    float DragAt(float itemsPerSecond, int frames, float x = 1080) {
        Begin(x);
        for (int i = 0; i < frames; ++i) {
            x -= static_cast<float>(1080 * itemsPerSecond * kDt);
            Drag(x);
            Frame();
        }
        return x;
    }
    float pos() const { return view->currentScrollPosition(); }
};

TEST(ScrollViewMath, Tables) {
    struct {
        float o, v, want;
    } rubber[] = {{0.5f, 1, 1 - 1 / 1.275f}, {-0.5f, 1, -(1 - 1 / 1.275f)}, {0, 1, 0},
                  {2, 1, 1 - 1 / 2.1f},      {1000, 1, 0.998185f},          {0.5f, 2, 2 * (1 - 1 / 1.1375f)}};
    for (const auto& c : rubber) EXPECT_NEAR(GScrollView::RubberDelta(c.o, c.v), c.want, 1e-5f) << c.o << " " << c.v;

    struct {
        float p, want;
    } loop[] = {{-0.5f, 4.5f}, {-1, 4}, {-6, 4}, {5.25f, 0.25f}, {-5.5f, -0.5f}, {2, 2}, {4, 4}, {5, 0}, {-5, 0}};
    for (const auto& c : loop) EXPECT_NEAR(GScrollView::GetLoopPosition(c.p, 5), c.want, 1e-6f) << c.p;

    struct {
        float s, e, t, want;
    } ease[] = {{0, 1, 0, 0}, {0, 1, 0.25f, 0.0625f}, {0, 1, 0.5f, 0.5f},   {0, 1, 0.75f, 0.9375f},
                {0, 1, 1, 1}, {2, 4, 0.5f, 3},        {2, 4, 0.1f, 2.008f}, {3, -1, 0.9f, -0.984f}};
    for (const auto& c : ease) EXPECT_NEAR(GScrollView::EaseInOutCubic(c.s, c.e, c.t), c.want, 1e-5f) << c.t;

    struct {
        float p;
        int want;
    } rounding[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {2.49f, 2}, {2.51f, 3}};
    for (const auto& c : rounding) EXPECT_EQ(GScrollView::RoundToItem(c.p), c.want) << c.p;
}

TEST(ScrollViewMath, OffsetsBackWithinTheEndsUnlessUnrestricted) {
    ScrollWorld w(5, Movement::Elastic);
    struct {
        float p, want;
    } cases[] = {{-0.5f, 0.5f}, {0, 0}, {2.5f, 0}, {4, 0}, {4.75f, -0.75f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(w.view->CalculateOffset(c.p), c.want) << c.p;
    w.view->m_MovementType = Movement::Unrestricted;
    EXPECT_FLOAT_EQ(w.view->CalculateOffset(-3), 0);
    EXPECT_FLOAT_EQ(w.view->CalculateOffset(9), 0);
}

TEST(ScrollView, ADragFollowsThePointerAndAnElasticEndGivesWay) {
    ScrollWorld w(10);
    w.Begin(900);
    w.Drag(900 - 270);  // a quarter of the viewport to the left
    EXPECT_FLOAT_EQ(w.pos(), 0.25f);
    w.Drag(900 + 540);  // half a viewport past the first item
    EXPECT_NEAR(w.pos(), -(1 - 1 / 1.275f), 1e-5f);
    w.End(900 + 540);
    // Released beyond the end, it springs back to the end and stays there.
    w.Frame(60);
    EXPECT_NEAR(w.pos(), 0, 1e-3f);
    w.Frame(30);
    EXPECT_NEAR(w.pos(), 0, 1e-3f);

    // Half an item beyond the last: the last item plus RubberDelta(0.5, 1), about 0.216.
    ScrollWorld last(10);
    last.view->ScrollTo(9, 0);
    last.Frame();
    ASSERT_FLOAT_EQ(last.pos(), 9);
    last.Begin(1000);
    last.Drag(1000 - 540);
    EXPECT_NEAR(last.pos(), 9 + (1 - 1 / 1.275f), 1e-5f);
}

TEST(ScrollView, OnlyThePrimaryButtonDrags) {
    ScrollWorld w(10);
    PointerEventData right = ScrollWorld::At(900, sb::PointerButton::Right);
    w.view->OnBeginDrag(right);
    EXPECT_FALSE(w.view->dragging());
    w.Drag(360);
    EXPECT_FLOAT_EQ(w.pos(), 0);
}

TEST(ScrollView, AReleaseCoastsWithExponentialDecayThenSnaps) {
    ScrollWorld w(20);
    const float x = w.DragAt(5, 120);
    ASSERT_NEAR(w.pos(), 10, 1e-3f);
    const float v0 = w.view->velocity();
    ASSERT_NEAR(v0, 5, 0.01f);
    w.End(x);

    // Each frame keeps 0.03 to the power of the frame time: 97 % of the speed goes in a second.
    float v = v0;
    float p = w.pos();
    int snapFrame = -1;
    for (int k = 1; k <= 60 && snapFrame < 0; ++k) {
        w.Frame();
        v *= std::pow(0.03f, static_cast<float>(kDt));
        if (v < 0.5f) {
            snapFrame = k;
            break;
        }
        p += v * static_cast<float>(kDt);
        ASSERT_FALSE(w.view->autoScrolling()) << k;
        EXPECT_NEAR(w.view->velocity(), v, 1e-4f) << k;
        EXPECT_NEAR(w.pos(), p, 1e-4f) << k;
        if (k == 30) {
            EXPECT_NEAR(w.view->velocity() / v0, std::sqrt(0.03f), 1e-4f);
        }
    }
    // The speed drops below 0.5 items per second after ln(0.1) / ln(0.03) = 0.657 s: frame 40.
    EXPECT_EQ(snapFrame, 40);
    EXPECT_TRUE(w.view->autoScrolling());
    EXPECT_FLOAT_EQ(w.view->velocity(), 0);
    const int target = GScrollView::RoundToItem(p);
    EXPECT_EQ(target, 11);
    // The snap takes 0.3 s of real time with the cubic ease, then reports the item.
    w.Frame(9);
    EXPECT_TRUE(w.view->autoScrolling());
    EXPECT_NEAR(w.pos(), sb::Lerp(p, 11, GScrollView::EaseInOutCubic(0, 1, 9 / 18.0f)), 1e-4f);
    w.Frame(9);
    EXPECT_FALSE(w.view->autoScrolling());
    EXPECT_FLOAT_EQ(w.pos(), 11);
    EXPECT_EQ(w.selected, std::vector<int>{11});
}

TEST(ScrollView, AReleaseAtRestInsideTheEndsDoesNotSnapButASlowOneDoes) {
    // The pointer stood still for half a second before the release: what is left of the measured
    // speed is below the threshold, so the snap takes the nearest item at once.
    ScrollWorld w(10);
    w.Begin(1000);
    w.Drag(1000 - 1080 * 1.3f);
    w.Frame(30);
    w.End(0);
    ASSERT_GT(w.view->velocity(), 0);
    ASSERT_LT(w.view->velocity(), 0.5f);
    w.Frame(30);
    EXPECT_FLOAT_EQ(w.pos(), 1);
    EXPECT_EQ(w.selected, std::vector<int>{1});

    ScrollWorld still(10);
    still.Begin(1000);
    still.Drag(1000 - 1080 * 1.3f);
    still.End(0);  // released in the same frame: no speed was measured at all
    still.Frame(60);
    EXPECT_FLOAT_EQ(still.pos(), 1.3f);
    EXPECT_TRUE(still.selected.empty());
}

TEST(ScrollView, ClampedEndsHoldDragsAndCoasts) {
    ScrollWorld w(5, Movement::Clamped);
    w.Begin(1000);
    w.Drag(1000 + 540);
    EXPECT_FLOAT_EQ(w.pos(), 0);
    w.End(1000 + 540);
    ScrollWorld coast(5, Movement::Clamped);
    coast.view->m_Snap.Enable = false;
    const float x = coast.DragAt(8, 27);  // 3.6 items, still running at about 8 per second
    coast.End(x);
    coast.Frame(120);
    EXPECT_FLOAT_EQ(coast.pos(), 4);
}

TEST(ScrollView, ScrollOffsetStaysWithinTheItems) {
    struct Case {
        Movement type;
        int start, offset;
        float want;
    } cases[] = {{Movement::Elastic, 4, 1, 4},  {Movement::Elastic, 0, -1, 0},     {Movement::Elastic, 2, 1, 3},
                 {Movement::Elastic, 2, -2, 0}, {Movement::Unrestricted, 2, 1, 3}, {Movement::Unrestricted, 1, -1, 0}};
    for (const Case& c : cases) {
        ScrollWorld w(5, c.type);
        w.view->ScrollTo(c.start, 0);
        w.Frame();
        w.selected.clear();
        w.view->ScrollOffset(c.offset);
        w.Frame(30);
        EXPECT_FLOAT_EQ(w.pos(), c.want) << c.start << " " << c.offset;
    }
    // Unrestricted, once outside [0, count) an offset that stays outside does nothing.
    for (float outside : {-1.4f, 6.2f}) {
        ScrollWorld u(5, Movement::Unrestricted);
        u.Begin(1000);
        u.Drag(1000 - 1080 * outside);
        u.End(0);
        ASSERT_NEAR(u.pos(), outside, 1e-5f);
        u.view->ScrollOffset(outside < 0 ? -1 : 1);
        EXPECT_FALSE(u.view->autoScrolling()) << outside;
    }
}

TEST(ScrollView, UnrestrictedScrollsGoTheShortWayRoundTheLoop) {
    ScrollWorld w(5, Movement::Unrestricted);
    w.Begin(1000);
    w.Drag(1000 - 1080 * 0.2f);
    w.End(0);
    ASSERT_FLOAT_EQ(w.pos(), 0.2f);
    EXPECT_FLOAT_EQ(w.view->CalculateClosestPosition(4), -1);
    EXPECT_FLOAT_EQ(w.view->CalculateClosestPosition(2), 2);
    w.view->ScrollTo(4, 0.3f);
    w.Frame(20);
    EXPECT_FLOAT_EQ(w.pos(), -1);
    EXPECT_EQ(w.selected, std::vector<int>{4});
}

TEST(ScrollView, AutomaticScrollsRunInRealTimeAndADragDoesNotStopThem) {
    ScrollWorld w(10);
    w.world.time().timeScale = 0;  // the pause popup: scaled time stands still
    w.view->ScrollTo(3, 0);
    EXPECT_FLOAT_EQ(w.pos(), 0);  // nothing moves before the next frame
    w.Frame();
    EXPECT_FLOAT_EQ(w.pos(), 3);
    EXPECT_EQ(w.selected, std::vector<int>{3});

    w.view->ScrollTo(7, 0.5f);
    w.Frame(6);
    // The drag's start is also the automatic scroll's: the ease goes on from where the drag began.
    const float atDrag = sb::Lerp(3, 7, GScrollView::EaseInOutCubic(0, 1, 6 / 30.0f));
    ASSERT_NEAR(w.pos(), atDrag, 1e-4f);
    w.Begin(500);
    w.Drag(400);
    w.Frame(6);
    EXPECT_NEAR(w.pos(), sb::Lerp(atDrag, 7, GScrollView::EaseInOutCubic(0, 1, 12 / 30.0f)), 1e-4f);
    EXPECT_TRUE(w.view->autoScrolling());
    w.Drag(300);
    w.Frame(18);
    EXPECT_FLOAT_EQ(w.pos(), 7);
    EXPECT_FALSE(w.view->autoScrolling());
    // From then on the drag moves it, from where the drag began.
    w.Drag(400 - 1080);
    EXPECT_NEAR(w.pos(), atDrag + (500 - (400 - 1080)) / 1080.0f, 1e-5f);
}

TEST(ScrollView, TheNearestItemIsReportedOnChange) {
    ScrollWorld w(10);
    EXPECT_EQ(w.centred, std::vector<int>{0});  // the first frame always reports
    w.Begin(1000);
    for (float p : {0.4f, 0.6f, 1.4f, 2.5f, 3.5f, 3.6f}) {
        w.Drag(1000 - 1080 * p);
        w.Frame();
    }
    EXPECT_EQ(w.centred, (std::vector<int>{0, 1, 2, 4}));
}

TEST(ScrollView, AMouseDragThroughTheEventSystemScrolls) {
    ScrollWorld w(10);
    auto feed = [&](sb::PointerPhase phase, float x) {
        sb::InputFeed(w.world.input()).BeginFrame();
        sb::InputFeed(w.world.input()).FeedPointer({phase, {x, 900}, 0, 0});
        w.world.Frame(kDt);
    };
    feed(sb::PointerPhase::Down, 1000);
    feed(sb::PointerPhase::Move, 980);  // past the drag threshold: the drag begins here
    EXPECT_TRUE(w.view->dragging());
    feed(sb::PointerPhase::Move, 980 - 540);
    EXPECT_NEAR(w.pos(), 0.5f, 1e-4f);
    feed(sb::PointerPhase::Up, 980 - 540);
    EXPECT_FALSE(w.view->dragging());
}

}  // namespace
