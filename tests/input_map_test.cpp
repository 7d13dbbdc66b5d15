// The desktop's device events as the game receives them: one pointer event per tap whatever made
// it, positions in drawable pixels, tap keys and back keys, repeats and stray fingers ignored.
#include <gtest/gtest.h>

#include <utility>

#include "engine/input_feed.h"
#include "engine/input_map.h"

namespace {

using sb::DeviceEvent;
using sb::Input;
using sb::InputMapper;
using sb::Key;
using sb::PointerPhase;
using K = DeviceEvent::Kind;

// Finger, scancode, pad button and the synthetic and repeat flags keep their defaults; tests set
// the ones they need.
DeviceEvent Ev(K kind, float x = 0, float y = 0) {
    DeviceEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

TEST(InputMap, EachTapArrivesOnceWhicheverDeviceMadeIt) {
    InputMapper m;
    // The first pair is the window's size, the second the drawable's. Mouse positions are scaled
    // by their ratio, here 2, so (100, 200) arrives as (200, 400).
    m.SetWindowSize(540, 960, 1080, 1920);  // a high-DPI screen: twice the pixels
    Input in;
    // A click, and the touch the desktop made up from it: one pointer down, one up.
    DeviceEvent fakeTouch = Ev(K::FingerDown, 0.5f, 0.5f);
    fakeTouch.synthetic = true;
    // Starts a new input frame and clears the last one's events, so the counts below cover this
    // frame only.
    sb::InputFeed(in).BeginFrame();
    EXPECT_TRUE(m.Feed(Ev(K::MouseDown, 100, 200), in));
    // Feed tells whether the event was used. A synthetic one is refused, otherwise a single click
    // would arrive as two taps.
    EXPECT_FALSE(m.Feed(fakeTouch, in));
    EXPECT_TRUE(m.Feed(Ev(K::MouseUp, 100, 200), in));
    ASSERT_EQ(in.pointerEvents().size(), 2u);
    EXPECT_EQ(in.pointerEvents()[0].phase, PointerPhase::Down);
    EXPECT_EQ(in.pointerEvents()[0].position, (sb::Vector2{200, 400})) << "window coordinates become pixels";
    EXPECT_EQ(in.pointerEvents()[0].pointerId, 0);
    EXPECT_EQ(in.pointerEvents()[1].phase, PointerPhase::Up);

    // A touch, and the mouse click made up from it: the finger counts.
    sb::InputFeed(in).BeginFrame();
    DeviceEvent down = Ev(K::FingerDown, 0.25f, 0.75f);
    down.finger = 77;
    // The same point as the finger, in window units: 0.25 * 540 = 135 and 0.75 * 960 = 720.
    DeviceEvent fakeClick = Ev(K::MouseDown, 135, 720);
    fakeClick.synthetic = true;
    DeviceEvent up = down;
    up.kind = K::FingerUp;
    EXPECT_TRUE(m.Feed(down, in));
    EXPECT_FALSE(m.Feed(fakeClick, in));
    EXPECT_TRUE(m.Feed(up, in));
    ASSERT_EQ(in.pointerEvents().size(), 2u);
    // Fingers scale by the drawable size directly: 0.25 * 1080 = 270 and 0.75 * 1920 = 1440.
    EXPECT_EQ(in.pointerEvents()[0].position, (sb::Vector2{270, 1440})) << "fingers report 0..1 of the window";
    EXPECT_GE(in.pointerEvents()[0].pointerId, 1) << "fingers are not the mouse";
    EXPECT_EQ(in.pointerEvents()[0].pointerId, in.pointerEvents()[1].pointerId);
    // The made-up click never gets its release here, so it would leave the pointer held if it had
    // been let through.
    EXPECT_FALSE(in.pointerHeld());
}

TEST(InputMap, FingersKeepTheirOwnIdsAndStrayOnesAreDropped) {
    InputMapper m;
    m.SetWindowSize(540, 960, 540, 960);
    Input in;
    sb::InputFeed(in).BeginFrame();
    // Device finger numbers can be large and arbitrary; the mapper gives each finger that is down
    // a small pointer id of its own.
    DeviceEvent a = Ev(K::FingerDown, 0.1f, 0.1f), b = Ev(K::FingerDown, 0.9f, 0.9f);
    a.finger = 1001;
    b.finger = 2002;
    m.Feed(a, in);
    m.Feed(b, in);
    DeviceEvent bUp = b;
    bUp.kind = K::FingerUp;
    m.Feed(bUp, in);
    DeviceEvent stray = Ev(K::FingerMove, 0.5f, 0.5f);
    stray.finger = 3003;  // never went down
    EXPECT_FALSE(m.Feed(stray, in));
    DeviceEvent strayUp = bUp;  // lifted twice
    // The first lift already released finger 2002, so the second finds no such finger and adds no
    // event.
    EXPECT_FALSE(m.Feed(strayUp, in));
    // Down for a, down for b and up for b; the stray move and the second lift leave no trace.
    ASSERT_EQ(in.pointerEvents().size(), 3u);
    EXPECT_NE(in.pointerEvents()[0].pointerId, in.pointerEvents()[1].pointerId);
    EXPECT_EQ(in.pointerEvents()[1].pointerId, in.pointerEvents()[2].pointerId);
    // A freed id is reused by the next finger, so ids stay small.
    DeviceEvent c = Ev(K::FingerDown, 0.5f, 0.5f);
    c.finger = 4004;
    m.Feed(c, in);
    // Finger a is still down and keeps its id, so the new finger can only take the one b gave
    // back.
    EXPECT_EQ(in.pointerEvents()[3].pointerId, in.pointerEvents()[1].pointerId);
}

TEST(InputMap, TapKeysAndBackKeys) {
    struct Case {
        const char* what;
        DeviceEvent down;
        int taps;
        bool back;
    };
    auto key = [](int sc) {
        DeviceEvent e = Ev(K::KeyDown);
        e.scancode = sc;
        return e;
    };
    auto pad = [](sb::PadButton b) {
        DeviceEvent e = Ev(K::PadDown);
        e.pad = b;
        return e;
    };
    namespace sc = sb::scancode;
    const Case cases[] = {
        {"space", key(sc::kSpace), 1, false},
        {"enter", key(sc::kReturn), 1, false},
        {"keypad enter", key(sc::kKeypadEnter), 1, false},
        {"escape", key(sc::kEscape), 0, true},
        {"backspace", key(sc::kBackspace), 0, true},
        {"android back", key(sc::kAndroidBack), 0, true},
        {"pad A", pad(sb::PadButton::A), 1, false},
        {"pad B", pad(sb::PadButton::B), 0, true},
        {"pad back", pad(sb::PadButton::Back), 0, true},
        {"pad start", pad(sb::PadButton::Start), 0, false},
        {"letter", key(4), 0, false},
    };
    for (const Case& c : cases) {
        // A fresh mapper and input for each case, so no key held in one case affects the next.
        InputMapper m;
        Input in;
        sb::InputFeed(in).BeginFrame();
        m.Feed(c.down, in);
        DeviceEvent up = c.down;
        up.kind = c.down.kind == K::KeyDown ? K::KeyUp : K::PadUp;
        // A tap counts on the press, while back waits for the release. Pad start and the letter do
        // neither.
        EXPECT_EQ(in.keyTaps(), c.taps) << c.what;
        EXPECT_FALSE(in.backKeyUp()) << c.what << ": back acts on release";
        // Held down over a few frames, with the keyboard repeating.
        sb::InputFeed(in).BeginFrame();
        DeviceEvent rep = c.down;
        rep.repeat = true;
        // The key is still down from the frame before. A repeat must not count as a new press, or
        // holding space would tap again and again.
        m.Feed(rep, in);
        m.Feed(rep, in);
        EXPECT_EQ(in.keyTaps(), 0) << c.what << ": repeats are no taps";
        sb::InputFeed(in).BeginFrame();
        m.Feed(up, in);
        // The release comes two frames after the press, so the mapper and input must remember the
        // key over frames without events. For tap keys it reports nothing.
        EXPECT_EQ(in.backKeyUp(), c.back) << c.what;
        EXPECT_EQ(in.keyTaps(), 0) << c.what;
    }
    // Down and up within one frame (the phone's back key) still reads as released this frame.
    InputMapper m;
    Input in;
    sb::InputFeed(in).BeginFrame();
    DeviceEvent d = key(sc::kAndroidBack), u = d;
    u.kind = K::KeyUp;
    // Press and release go in before any new frame starts. The release must survive this, since a
    // key that is already up again at the end of the frame would otherwise be missed.
    m.Feed(d, in);
    m.Feed(u, in);
    EXPECT_TRUE(in.backKeyUp());
    Key k;
    EXPECT_TRUE(InputMapper::KeyForScancode(sc::kAndroidBack, k));
    EXPECT_EQ(k, Key::AndroidBack);
}

}  // namespace

namespace {

TEST(InputMap, TheGamepadsShouldersPadAndStickStepLeftAndRight) {
    auto pad = [](sb::PadButton b, bool down) {
        DeviceEvent e = Ev(down ? K::PadDown : K::PadUp);
        e.pad = b;
        return e;
    };
    // Two buttons share each key, so the game asks for a left or right step without knowing which
    // one made it.
    for (auto [button, key] : {std::pair{sb::PadButton::LeftShoulder, Key::GamepadLeft},
                               std::pair{sb::PadButton::DpadLeft, Key::GamepadLeft},
                               std::pair{sb::PadButton::RightShoulder, Key::GamepadRight},
                               std::pair{sb::PadButton::DpadRight, Key::GamepadRight}}) {
        InputMapper m;
        Input in;
        sb::InputFeed(in).BeginFrame();
        EXPECT_TRUE(m.Feed(pad(button, true), in));
        EXPECT_TRUE(in.GetKeyDown(key));
        EXPECT_EQ(in.keyTaps(), 0) << "a step is no tap";
        // Clears the edge of the press, so that GetKeyUp below answers for the release alone.
        sb::InputFeed(in).BeginFrame();
        m.Feed(pad(button, false), in);
        EXPECT_TRUE(in.GetKeyUp(key));
    }

    // The stick presses its side past half way and lets go below a third: no flicker around 0.5.
    struct Step {
        // The stick's position, negative to the left. The flags are what the frame must report:
        // left and right for held, leftDown and rightDown for pressed in this very frame.
        float value;
        bool left, right, leftDown, rightDown;
    } steps[] = {
        {0.2f, false, false, false, false}, {0.49f, false, false, false, false}, {0.5f, false, true, false, true},
        {0.45f, false, true, false, false}, {0.55f, false, true, false, false},  {0.3f, false, false, false, false},
        {-0.7f, true, false, true, false},  {0.9f, false, true, false, true},    {0.0f, false, false, false, false},
    };
    // One mapper for all steps, because the answer depends on the state before: 0.49 from rest
    // presses nothing, yet 0.45 after 0.5 keeps right held.
    InputMapper m;
    Input in;
    for (const Step& s : steps) {
        sb::InputFeed(in).BeginFrame();
        DeviceEvent e = Ev(K::PadStickX);
        e.value = s.value;
        // One event may change both sides: going from -0.7 to 0.9 lets go of left and presses
        // right in the same frame. From 0.5 to 0.45 right stays held without a new press, so
        // rightDown is false.
        m.Feed(e, in);
        EXPECT_EQ(in.GetKey(Key::GamepadLeft), s.left) << s.value;
        EXPECT_EQ(in.GetKey(Key::GamepadRight), s.right) << s.value;
        EXPECT_EQ(in.GetKeyDown(Key::GamepadLeft), s.leftDown) << s.value;
        EXPECT_EQ(in.GetKeyDown(Key::GamepadRight), s.rightDown) << s.value;
    }
}

}  // namespace
