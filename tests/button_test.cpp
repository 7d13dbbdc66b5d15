// The button: its selection states over pointer and selection events, the canvas-group rule, and
// what each transition kind shows for a state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/engine/animation.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/GButton.h"

namespace {

using State = GButton::SelectionState;
using Kind = GButton::eTransition;

// Drives a button in a small world with synthetic input and reads back what it shows. A test
// usually calls Build with a transition kind, sends pointer events or calls setters, lets frames
// run, and compares the selection state, click count, interactable events or the graphic's look.
// Pointer and Frames both step the world by kDt, so transitions are timed in frames: one pointer
// event costs 0.01 s and Frames(4) adds 0.04 s. The rest pose given in Build is the base of the
// expected numbers further down.
struct ButtonTest : ::testing::Test {
    sb::World world;
    sb::GameObject* root = nullptr;
    sb::CanvasGroup* group = nullptr;
    sb::Image* image = nullptr;
    sb::Shadow* shadow = nullptr;
    GButton* button = nullptr;
    int clicks = 0;
    std::vector<std::string> interactableEvents;
    static constexpr double kDt = 0.01;

    // Has to run before anything that reads root, group, image, shadow or button, which are null
    // until then. A test may build again after destroying root: the pointers then move to the new
    // objects, but clicks carries on, so a loop that counts per case resets it.
    void Build(Kind kind) {
        world.BeginBuild();
        root = &world.CreateObject("Canvas");
        root->AddComponent<sb::Canvas>();
        group = &root->AddComponent<sb::CanvasGroup>();
        sb::GameObject& go = world.CreateObject("Button", &root->transform());
        sb::RectTransform& rt = go.AddComponent<sb::RectTransform>();
        rt.SetSizeDelta({200, 100});
        rt.SetAnchoredPosition({10, 20});
        // With a different factor on each axis, a transition that swaps axes, touches z or returns
        // to 1 instead of the rest scale fails the comparisons.
        go.transform().SetLocalScale({2, 3, 4});
        image = &go.AddComponent<sb::Image>();
        shadow = &go.AddComponent<sb::Shadow>();
        shadow->SetEffectDistance({6, -8});
        button = &go.AddComponent<GButton>();
        button->m_Transition = kind;
        button->m_OnClick.Add([this] { ++clicks; });
        button->m_OnInteractiveChanged.Add([this](bool on) { interactableEvents.push_back(on ? "on" : "off"); });
        button->m_OnReverseInteractiveChanged.Add(
            [this](bool on) { interactableEvents.push_back(on ? "reverse on" : "reverse off"); });
        world.EndBuild();
        // Enabling a button raises its interactable events, so whatever the build left in the list
        // is dropped and a test counts from empty.
        interactableEvents.clear();
    }

    // Worked out anew on each call, so it still hits the graphic while a transition has moved or
    // shrunk it.
    sb::Vector2 Inside() const { return image->rectTransform()->screenRect().center(); }
    sb::Vector2 Outside() const { return {1, 1}; }
    sb::Vector2 last;  // where the pointer is now
    // Opens an input frame, feeds one event and only then steps the world, so the event is handled
    // before the call returns. That step also advances a transition the event starts. Button 0 is
    // the primary one, 1 the secondary.
    void Pointer(sb::PointerPhase phase, sb::Vector2 at, int pointerButton = 0) {
        last = at;
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedPointer({phase, at, pointerButton, 0});
        world.Frame(kDt);
    }
    // Lets time pass with no new pointer event; a button held down before stays held.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(kDt);
        }
    }
    // Reads the image built by Build, which sits on the button's own object; it doesn't follow a
    // later SetTargetGraphic.
    sb::Vector3 scale() const { return image->transform().localScale(); }
    sb::Vector2 position() const { return image->rectTransform()->anchoredPosition(); }
};

// ---------------------------------------------------------------------------------------------
// States over events

enum class Step { In, Out, Down, Up, RightDown, RightUp };

TEST_F(ButtonTest, StatesAndClicksFollowThePointer) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        State state;
        int clicks;
    };
    // Leaving while the button is held gives Highlighted, not Normal, and coming back gives
    // Pressed again, so the press is remembered until the release. Only a primary release over the
    // button clicks: In, Down, Up counts 1, while In, Down, Out, Up counts 0 and ends in Normal.
    const Case cases[] = {
        {"hover", {Step::In}, State::Highlighted, 0},
        {"hover and leave", {Step::In, Step::Out}, State::Normal, 0},
        {"press", {Step::In, Step::Down}, State::Pressed, 0},
        {"press and release", {Step::In, Step::Down, Step::Up}, State::Highlighted, 1},
        {"press dragged off", {Step::In, Step::Down, Step::Out}, State::Highlighted, 0},
        {"dragged off and released outside", {Step::In, Step::Down, Step::Out, Step::Up}, State::Normal, 0},
        {"dragged off and back", {Step::In, Step::Down, Step::Out, Step::In}, State::Pressed, 0},
        {"secondary button", {Step::In, Step::RightDown}, State::Highlighted, 0},
        {"secondary click", {Step::In, Step::RightDown, Step::RightUp}, State::Highlighted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(Kind::ColorTint);
        clicks = 0;
        for (Step s : c.steps) {
            switch (s) {
                case Step::In:
                    Pointer(sb::PointerPhase::Move, Inside());
                    break;
                case Step::Out:
                    Pointer(sb::PointerPhase::Move, Outside());
                    break;
                case Step::Down:
                    Pointer(sb::PointerPhase::Down, Inside());
                    break;
                case Step::Up:
                    // Releases where the last event was: over the button after Down, but at (1, 1)
                    // after a drag off. Inside() here would turn the outside release into a click.
                    Pointer(sb::PointerPhase::Up, last);
                    break;
                case Step::RightDown:
                    Pointer(sb::PointerPhase::Down, Inside(), 1);
                    break;
                case Step::RightUp:
                    Pointer(sb::PointerPhase::Up, Inside(), 1);
                    break;
            }
        }
        EXPECT_EQ(button->currentSelectionState(), c.state);
        EXPECT_EQ(clicks, c.clicks);
        Pointer(sb::PointerPhase::Up, Outside());  // the next case starts with the pointer released
        // The secondary button needs its own release, as a case may end with it held. Both
        // releases come after the checks, so they can't alter the state or count compared above.
        Pointer(sb::PointerPhase::Up, Outside(), 1);
        world.Destroy(root);
    }
}

// Selection alone highlights, with no pointer over the button. No frame runs between the calls and
// the checks, so the state has to follow at once, also when the selection is cleared through the
// UI system and not through the button.
TEST_F(ButtonTest, SelectionHighlightsUntilDeselected) {
    Build(Kind::ColorTint);
    button->Select();
    EXPECT_TRUE(button->hasSelection());
    EXPECT_EQ(button->currentSelectionState(), State::Highlighted);
    sb::UiSystem::Of(world).SetSelectedGameObject(nullptr);
    EXPECT_FALSE(button->hasSelection());
    EXPECT_EQ(button->currentSelectionState(), State::Normal);
}

TEST_F(ButtonTest, NonInteractableOrUnderAClosedCanvasGroupShowsDisabledAndNeverClicks) {
    struct Case {
        const char* what;
        bool interactable;
        bool groupInteractable;
        bool groupIgnoresParents;  // on a group between the button and the closed one
    };
    // One cause per case: the button's own flag is off under an open group, or the flag is on
    // under a closed group. Either alone must disable it.
    for (const Case c : {Case{"not interactable", false, true, false}, Case{"closed group", true, false, false}}) {
        SCOPED_TRACE(c.what);
        Build(Kind::Tween);
        button->SetInteractable(c.interactable);
        group->SetInteractable(c.groupInteractable);
        // 0.2 s lets the transition to the disabled look finish, which the exact colour comparison
        // below needs.
        Frames(20);
        EXPECT_FALSE(button->IsInteractable());
        EXPECT_EQ(image->tintColor(), button->m_InActiveColor);
        EXPECT_EQ(scale(), (sb::Vector3{2, 3, 4}));
        Pointer(sb::PointerPhase::Move, Inside());
        Pointer(sb::PointerPhase::Down, Inside());
        Pointer(sb::PointerPhase::Up, Inside());
        // Press is called directly, without a pointer event, so the refusal to click has to sit in
        // the button too and not just in the pointer handling.
        button->Press();
        EXPECT_EQ(clicks, 0);
        Frames(20);
        EXPECT_EQ(scale(), (sb::Vector3{2, 3, 4}));
        world.Destroy(root);
    }
}

// The inner group sits on the button's own object. While it ignores its parents, the closed group
// on the canvas doesn't count; once it stops, that group counts again. No frame is run, so
// IsInteractable has to be right straight after each change.
TEST_F(ButtonTest, AGroupThatIgnoresItsParentsShieldsTheButtonFromAClosedGroupAbove) {
    Build(Kind::ColorTint);
    sb::CanvasGroup& inner = button->gameObject().AddComponent<sb::CanvasGroup>();
    inner.SetIgnoreParentGroups(true);
    group->SetInteractable(false);
    EXPECT_TRUE(button->IsInteractable());
    inner.SetIgnoreParentGroups(false);
    EXPECT_FALSE(button->IsInteractable());
    group->SetInteractable(true);
    EXPECT_TRUE(button->IsInteractable());
}

TEST_F(ButtonTest, InteractableRaisesBothEventsOnlyWhenItChanges) {
    Build(Kind::ColorTint);
    // The flag is already true here, so setting it again must stay silent.
    button->SetInteractable(true);
    EXPECT_TRUE(interactableEvents.empty());
    button->SetInteractable(false);
    button->SetInteractable(false);
    button->SetInteractable(true);
    // Three calls give two changes, since the second false is a repeat. Each change raises the
    // plain event first and then the reverse one with the opposite value.
    EXPECT_EQ(interactableEvents, (std::vector<std::string>{"off", "reverse on", "on", "reverse off"}));
    // Enabling applies it again.
    interactableEvents.clear();
    // Disabling adds nothing to the list; the one pair comes from enabling, although the flag
    // itself hasn't changed.
    button->SetEnabled(false);
    button->SetEnabled(true);
    EXPECT_EQ(interactableEvents, (std::vector<std::string>{"on", "reverse off"}));
}

// The selection is held in two places, the UI system and the button, and both must let go of it.
TEST_F(ButtonTest, ClearingInteractableDropsTheSelection) {
    Build(Kind::ColorTint);
    button->Select();
    button->SetInteractable(false);
    EXPECT_EQ(sb::UiSystem::Of(world).currentSelectedGameObject(), nullptr);
    EXPECT_FALSE(button->hasSelection());
}

// ---------------------------------------------------------------------------------------------
// What each transition shows

TEST_F(ButtonTest, ColorTintCrossFadesToTheStateColourTimesTheMultiplier) {
    Build(Kind::ColorTint);
    GButton::ColorBlock colors;
    colors.colorMultiplier = 0.5f;
    button->SetColors(colors);
    Pointer(sb::PointerPhase::Move, Inside());
    Pointer(sb::PointerPhase::Down, Inside());
    Frames(15);
    // The multiplier scales alpha along with the colour channels, so the expected value is the
    // whole colour halved.
    const sb::Color pressed = colors.pressedColor * 0.5f;
    EXPECT_NEAR(image->tintColor().r, pressed.r, 1e-5f);
    EXPECT_NEAR(image->tintColor().a, pressed.a, 1e-5f);
    button->SetInteractable(false);
    Frames(15);
    EXPECT_NEAR(image->tintColor().a, colors.disabledColor.a * 0.5f, 1e-5f);
    button->SetEnabled(false);  // disabling resets the look at once
    EXPECT_EQ(image->tintColor(), sb::Color::White());
}

TEST_F(ButtonTest, TweenShrinksThePressedGraphicAndReturnsItAlsoWhileTheTimeScaleIsZero) {
    Build(Kind::Tween);
    // With the time scale at zero a tween on scaled time would never move and the scale would stay
    // at (2, 3, 4), so these checks pass only if the transition runs on unscaled time.
    world.time().timeScale = 0;
    Pointer(sb::PointerPhase::Move, Inside());
    Pointer(sb::PointerPhase::Down, Inside());
    Frames(4);  // 0.05 s in all, the frame of the press included
    // Pressed is 0.8 of the rest scale: 2 * 0.8 = 1.6 and 3 * 0.8 = 2.4, while z keeps its 4
    // exactly.
    EXPECT_NEAR(scale().x, 1.6f, 1e-4f);
    EXPECT_NEAR(scale().y, 2.4f, 1e-4f);
    EXPECT_EQ(scale().z, 4.0f);
    Pointer(sb::PointerPhase::Up, Inside());
    Frames(4);
    EXPECT_GT(scale().x, 1.6f);
    EXPECT_LT(scale().x, 2.0f);  // still on its way back after half the time
    // With the release frame and the four before, this makes ten frames, 0.1 s, by which the
    // return has ended.
    Frames(5);
    EXPECT_NEAR(scale().x, 2.0f, 1e-4f);
    EXPECT_NEAR(scale().y, 3.0f, 1e-4f);
    EXPECT_EQ(image->tintColor(), button->m_ActiveColor);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ShadowSlidesTheGraphicOntoItsShadowAndBack) {
    Build(Kind::Shadow);
    Pointer(sb::PointerPhase::Move, Inside());
    Pointer(sb::PointerPhase::Down, Inside());
    Frames(4);
    // The graphic moves by the shadow's distance, (10, 20) + (6, -8) = (16, 12), while that
    // distance shrinks to zero, so the shadow itself appears to stand still.
    EXPECT_NEAR(position().x, 16.0f, 1e-4f);
    EXPECT_NEAR(position().y, 12.0f, 1e-4f);
    EXPECT_NEAR(shadow->effectDistance().x, 0.0f, 1e-4f);
    EXPECT_NEAR(shadow->effectDistance().y, 0.0f, 1e-4f);
    // Released halfway back, pressed again: every move starts from where it is.
    Pointer(sb::PointerPhase::Up, Inside());
    Frames(3);
    const float halfway = position().x;
    EXPECT_GT(halfway, 10.0f);
    EXPECT_LT(halfway, 16.0f);
    Pointer(sb::PointerPhase::Up, Inside());
    Frames(10);
    EXPECT_NEAR(position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(position().y, 20.0f, 1e-4f);
    EXPECT_NEAR(shadow->effectDistance().x, 6.0f, 1e-4f);
    EXPECT_NEAR(shadow->effectDistance().y, -8.0f, 1e-4f);
    // Disabled: the inactive tint at the rest position.
    button->SetInteractable(false);
    Frames(15);
    EXPECT_EQ(image->tintColor(), button->m_InActiveColor);
    EXPECT_NEAR(position().x, 10.0f, 1e-4f);
}

// After the change of graphic, a press moves the icon from its own rest position by its own shadow
// distance: (-5, 5) + (2, -3) = (-3, 2). Inside() still aims at the first image, which shares the
// button's object.
TEST_F(ButtonTest, ANewTargetGraphicBringsItsOwnShadowAndRestPose) {
    Build(Kind::Shadow);
    sb::GameObject& other = world.CreateObject("Icon", &button->transform());
    sb::RectTransform& rt = other.AddComponent<sb::RectTransform>();
    rt.SetAnchoredPosition({-5, 5});
    sb::Image& icon = other.AddComponent<sb::Image>();
    sb::Shadow& iconShadow = other.AddComponent<sb::Shadow>();
    iconShadow.SetEffectDistance({2, -3});
    button->SetTargetGraphic(&icon);
    EXPECT_EQ(button->image(), &icon);
    Pointer(sb::PointerPhase::Move, Inside());
    Pointer(sb::PointerPhase::Down, Inside());
    Frames(5);
    EXPECT_NEAR(rt.anchoredPosition().x, -3.0f, 1e-4f);
    EXPECT_NEAR(rt.anchoredPosition().y, 2.0f, 1e-4f);
    EXPECT_NEAR(iconShadow.effectDistance().x, 0.0f, 1e-4f);
    EXPECT_EQ(position(), (sb::Vector2{10, 20}));  // the old graphic stays where it was
}

TEST_F(ButtonTest, SpriteSwapShowsTheStateSpriteAndNothingRestoresTheOwn) {
    Build(Kind::SpriteSwap);
    // The image and the button are given the addresses of these sprites, and the checks compare
    // addresses, not names.
    const sb::Sprite own{"own"}, pressed{"pressed"}, disabled{"disabled"};
    image->SetSprite(&own);
    GButton::SpriteState sprites;
    sprites.pressedSprite = &pressed;
    sprites.disabledSprite = &disabled;
    button->SetSpriteState(sprites);
    Pointer(sb::PointerPhase::Move, Inside());
    EXPECT_EQ(image->overrideSprite(), &own);  // no highlighted sprite
    Pointer(sb::PointerPhase::Down, Inside());
    EXPECT_EQ(image->overrideSprite(), &pressed);
    button->SetInteractable(false);
    EXPECT_EQ(image->overrideSprite(), &disabled);
    EXPECT_EQ(image->tintColor(), sb::Color::White());
    button->SetEnabled(false);
    EXPECT_EQ(image->overrideSprite(), &own);
}

// The controller has triggers but no transitions between states, so nothing uses a trigger up: one
// stays set until the button resets it. The animator is added after the build, so the button has
// to find it later than its own start.
TEST_F(ButtonTest, AnimationFiresTheStateTriggerAfterResettingTheOthers) {
    Build(Kind::Animation);
    auto ctl = std::make_shared<sb::AnimatorController>();
    ctl->AddState("Normal", nullptr);
    for (const char* t : {"Normal", "Highlighted", "Pressed", "Disabled"}) ctl->AddTrigger(t);
    sb::Animator& anim = button->gameObject().AddComponent<sb::Animator>();
    anim.SetController(ctl);
    // Lists the set triggers joined by spaces, so one the button failed to reset would show up, as
    // in "Highlighted Pressed".
    auto set = [&] {
        std::string s;
        for (const char* t : {"Normal", "Highlighted", "Pressed", "Disabled"})
            if (anim.IsTriggerSet(t)) s += s.empty() ? t : std::string(" ") + t;
        return s;
    };
    Pointer(sb::PointerPhase::Move, Inside());
    EXPECT_EQ(set(), "Highlighted");
    Pointer(sb::PointerPhase::Down, Inside());
    EXPECT_EQ(set(), "Pressed");
    button->SetInteractable(false);
    EXPECT_EQ(set(), "Disabled");
    EXPECT_EQ(image->tintColor(), sb::Color::White());
    anim.SetEnabled(false);  // an animator that is off gets no triggers
    button->SetInteractable(true);
    EXPECT_EQ(set(), "Disabled");
}

// A clip that keys the button's own interactable flag (written as a field, as an animation writes
// it, not through the setter): the button shows the state it puts it in, and back.
TEST_F(ButtonTest, AClipKeyingTheButtonsOwnFlagIsShownThroughTheAnimatorsHook) {
    // Both keys hold the same value, so the flag is constant while the clip plays: 0 gives false
    // and 1 gives true through the 0.5 threshold. The empty path addresses the animator's own
    // object.
    auto keyed = [](float on) {
        auto clip = std::make_shared<sb::AnimationClip>("Keyed", 0.1f, false);
        clip->Float("", [](sb::GameObject& g, float v) { g.GetComponent<GButton>()->m_Interactable = v > 0.5f; },
                    {{0, on}, {0.1f, on}});
        return clip;
    };
    auto ctl = std::make_shared<sb::AnimatorController>();
    ctl->AddState("Idle", nullptr);
    ctl->AddState("Off", keyed(0));
    ctl->AddState("On", keyed(1));
    world.BeginBuild();
    sb::GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<sb::Canvas>();
    sb::GameObject& go = world.CreateObject("Keyed", &canvas.transform());
    go.AddComponent<sb::RectTransform>().SetSizeDelta({200, 100});
    sb::Image& img = go.AddComponent<sb::Image>();
    sb::Animator& anim = go.AddComponent<sb::Animator>();
    anim.SetController(ctl);
    GButton& b = go.AddComponent<GButton>();
    b.m_Transition = Kind::ColorTint;
    world.EndBuild();
    Frames(15);
    EXPECT_EQ(img.tintColor(), b.colors().normalColor);
    anim.Play("Off");
    Frames(15);
    EXPECT_FALSE(b.IsInteractable());
    EXPECT_EQ(img.tintColor(), b.colors().disabledColor) << "the clip's state is shown";
    anim.Play("On");
    Frames(15);
    EXPECT_EQ(img.tintColor(), b.colors().normalColor);
    world.Destroy(&go);  // the button and its animator go together, in either order
    // If the animator's hook still led to the destroyed button, these frames would give it the
    // chance to be called.
    Frames(3);
}

// The flag and the transition kind both change under an inactive root, yet tint and scale must
// stay as built, even after 0.2 s of frames.
TEST_F(ButtonTest, AnInactiveButtonChangesNoVisuals) {
    Build(Kind::Tween);
    root->SetActive(false);
    button->SetInteractable(false);
    button->SetTransition(Kind::ColorTint);
    Frames(20);
    EXPECT_EQ(image->tintColor(), sb::Color::White());
    EXPECT_EQ(scale(), (sb::Vector3{2, 3, 4}));
}

}  // namespace
