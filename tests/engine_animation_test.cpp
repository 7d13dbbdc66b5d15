// Animation controllers: events once per pass (also on real time while the game is paused), poses of
// keyed tracks, playing a state at a normalised time, speed, triggers and transitions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using sb::AnimationClip;
using sb::Animator;
using sb::AnimatorController;
using sb::Keyframe;
using sb::Vector3;

// Records the animation events that reach its object; can react to one by playing another state.
class Receiver : public sb::Component {
public:
    std::vector<std::string> events;
    std::string playOn;  // an event that makes it play `next`
    std::string next;

protected:
    bool OnAnimationEvent(std::string_view op) override {
        events.emplace_back(op);
        if (op == playOn) GetComponent<Animator>()->Play(next);
        return true;
    }
};

// A screen-like controller: "Idle" (the default), "Show" and "Hide" of 0.5 s ending in events,
// "Pulse", a looping clip with an event a quarter into each pass.
std::shared_ptr<AnimatorController> ScreenController() {
    auto show = std::make_shared<AnimationClip>("Show", 0.5f);
    show->LocalScale("", {{0, {0, 0, 0}}, {0.5f, {1, 1, 1}}}).Event(0.5f, "OnAnimationFinish");
    auto hide = std::make_shared<AnimationClip>("Hide", 0.5f);
    hide->LocalScale("", {{0, {1, 1, 1}}, {0.5f, {0, 0, 0}}}).Event(0.5f, "OnHideComplete");
    auto idle = std::make_shared<AnimationClip>("Idle", 0.0f);
    idle->LocalScale("", {{0, {1, 1, 1}}});
    auto pulse = std::make_shared<AnimationClip>("Pulse", 1.0f, true);
    pulse->Event(0.25f, "Beat");
    auto c = std::make_shared<AnimatorController>("Screen");
    c->AddState("Idle", idle).AddState("Show", show).AddState("Hide", hide).AddState("Pulse", pulse);
    return c;
}

struct AnimationTest : ::testing::Test {
    sb::World world;
    sb::GameObject& go = world.CreateObject("Screen");
    Animator& anim = go.AddComponent<Animator>();
    Receiver& rx = go.AddComponent<Receiver>();

    AnimationTest() { anim.SetController(ScreenController()); }
    void Run(int frames, double dt = 0.1) {
        for (int i = 0; i < frames; ++i) world.Frame(dt);
    }
};

TEST_F(AnimationTest, ShowPlaysItsPoseAndEndsWithOneEvent) {
    EXPECT_EQ(anim.currentStateName(), "Idle");
    anim.Play("Show");
    EXPECT_FLOAT_EQ(go.transform().localScale().x, 0);  // the first pose is applied at once
    Run(3);
    EXPECT_NEAR(go.transform().localScale().x, 0.6f, 1e-4f);
    EXPECT_NEAR(anim.normalizedTime(), 0.6f, 1e-4f);
    EXPECT_TRUE(rx.events.empty());
    Run(2);
    EXPECT_EQ(rx.events, (std::vector<std::string>{"OnAnimationFinish"}));
    Run(10);  // holds the last pose, the event does not repeat
    EXPECT_EQ(rx.events.size(), 1u);
    EXPECT_FLOAT_EQ(go.transform().localScale().x, 1);
    EXPECT_GT(anim.normalizedTime(), 1.0f);
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo().IsName("Show"));

    anim.Play("Show");  // playing again starts over from the beginning
    EXPECT_FLOAT_EQ(go.transform().localScale().x, 0);
    Run(5);
    EXPECT_EQ(rx.events.size(), 2u);
}

TEST_F(AnimationTest, RealTimeAnimatorRunsWhileTheGameIsPaused) {
    struct Case {
        sb::AnimatorUpdateMode mode;
        bool finishes;
    };
    for (const Case c :
         {Case{sb::AnimatorUpdateMode::UnscaledTime, true}, Case{sb::AnimatorUpdateMode::Normal, false}}) {
        rx.events.clear();
        world.time().timeScale = 0;
        anim.SetUpdateMode(c.mode);
        anim.Play("Hide");
        Run(6);
        EXPECT_EQ(!rx.events.empty(), c.finishes);
        EXPECT_FLOAT_EQ(go.transform().localScale().x, c.finishes ? 0.0f : 1.0f);
        world.time().timeScale = 1;
        Run(6);
        EXPECT_EQ(rx.events, (std::vector<std::string>{"OnHideComplete"}));
    }
}

TEST_F(AnimationTest, LoopingEventsFireOncePerPassWhateverTheFrameLength) {
    // 3 s of a 1 s loop with an event at 0.25 s: three beats, in small steps or in big ones.
    for (const double dt : {0.1, 0.25, 0.5, 1.0, 1.5}) {
        rx.events.clear();
        anim.Play("Pulse");
        const int frames = static_cast<int>(3.0 / dt + 0.5);
        Run(frames, dt);
        EXPECT_EQ(rx.events.size(), 3u) << dt;
        EXPECT_NEAR(anim.normalizedTime(), 3.0f, 1e-3f) << dt;
    }
}

TEST_F(AnimationTest, EventAtTheStartFiresOnTheFirstUpdate) {
    auto ping = std::make_shared<AnimationClip>("Ping", 1.0f, true);
    ping->Event(0, "Start");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Ping", ping);
    anim.SetController(c);
    Run(1);
    EXPECT_EQ(rx.events, (std::vector<std::string>{"Start"}));
    Run(8);
    EXPECT_EQ(rx.events.size(), 1u);
    Run(1);  // the step that reaches 1.0 s begins the next pass
    EXPECT_EQ(rx.events.size(), 2u);
    // Speed 0 after a Play: the event at the frozen point fires once, not every frame.
    anim.Play("Ping");
    anim.SetSpeed(0);
    Run(5);
    EXPECT_EQ(rx.events.size(), 3u);
}

TEST_F(AnimationTest, HandlerThatStartsAnotherStateEndsTheOldPass) {
    auto two = std::make_shared<AnimationClip>("Two", 0.5f);
    two->Event(0.2f, "First").Event(0.2f, "Second");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Idle", nullptr).AddState("Two", two);
    anim.SetController(c);
    rx.playOn = "First";
    rx.next = "Idle";
    anim.Play("Two");
    Run(5);
    EXPECT_EQ(rx.events, (std::vector<std::string>{"First"}));
    EXPECT_EQ(anim.currentStateName(), "Idle");
}

TEST_F(AnimationTest, PlayAtNormalisedTimeWithSpeedZeroFreezesThePose) {
    // A carousel cell: its look along the track is a clip sampled where the cell stands.
    auto scroll = std::make_shared<AnimationClip>("Scroll", 2.0f);
    scroll->LocalPosition("", {{0, {-10, 0, 0}}, {1, {0, 1, 0}}, {2, {10, 0, 0}}})
        .LocalEuler("", {{0, {0, -45, 0}}, {2, {0, 45, 0}}});
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Scroll", scroll);
    anim.SetController(c);
    struct Case {
        float at;
        Vector3 position;
        float yaw;
    };
    for (const Case k : {Case{0.25f, {-5, 0.5f, 0}, -22.5f}, Case{0.5f, {0, 1, 0}, 0}, Case{0.75f, {5, 0.5f, 0}, 22.5f},
                         Case{1.0f, {10, 0, 0}, 45}}) {
        anim.Play("Scroll", -1, k.at);
        anim.SetSpeed(0);
        Run(3);
        const Vector3 p = go.transform().localPosition();
        EXPECT_NEAR(p.x, k.position.x, 1e-4f) << k.at;
        EXPECT_NEAR(p.y, k.position.y, 1e-4f) << k.at;
        const float yaw = go.transform().localEulerAngles().y;
        EXPECT_NEAR(yaw > 180 ? yaw - 360 : yaw, k.yaw, 1e-2f) << k.at;
        EXPECT_NEAR(anim.normalizedTime(), k.at, 1e-5f);
    }
    anim.SetSpeed(2);
    anim.Play("Scroll", 0, 0);
    Run(5);  // 0.5 s at double speed: half the clip
    EXPECT_NEAR(go.transform().localPosition().x, 0, 1e-3f);
}

TEST_F(AnimationTest, TriggersTakeTransitionsAndAreConsumed) {
    auto c = std::make_shared<AnimatorController>("Button");
    for (const char* s : {"Normal", "Highlighted", "Pressed", "Disabled"}) {
        auto clip = std::make_shared<AnimationClip>(s, 0.1f);
        c->AddState(s, clip);
    }
    for (const char* s : {"Normal", "Highlighted", "Pressed", "Disabled"}) c->AddTransition("", s, s);
    auto popIn = std::make_shared<AnimationClip>("PopIn", 0.3f);
    c->AddState("PopIn", popIn).AddTransition("PopIn", "Normal", "", 1.0f);  // exit time only
    anim.SetController(c);
    EXPECT_EQ(anim.currentStateName(), "Normal");

    anim.SetTrigger("Pressed");
    EXPECT_TRUE(anim.IsTriggerSet("Pressed"));
    Run(1);
    EXPECT_EQ(anim.currentStateName(), "Pressed");
    EXPECT_FALSE(anim.IsTriggerSet("Pressed"));

    // A trigger for the state it is in takes no transition and stays set until reset.
    anim.SetTrigger("Pressed");
    Run(2);
    EXPECT_EQ(anim.currentStateName(), "Pressed");
    EXPECT_TRUE(anim.IsTriggerSet("Pressed"));
    anim.ResetTrigger("Pressed");
    EXPECT_FALSE(anim.IsTriggerSet("Pressed"));

    anim.SetTrigger("Disabled");
    anim.ResetTrigger("Disabled");
    Run(2);
    EXPECT_EQ(anim.currentStateName(), "Pressed");
    anim.SetTrigger("Unknown");  // not a parameter: ignored

    anim.Play("PopIn");
    Run(2);
    EXPECT_EQ(anim.currentStateName(), "PopIn");
    Run(1);
    EXPECT_EQ(anim.currentStateName(), "Normal");
}

TEST_F(AnimationTest, SetterMaterialAndChildTracks) {
    sb::GameObject& title = world.CreateObject("Title", &go.transform());
    auto mat = std::make_shared<sb::Material>("Panel");
    title.AddComponent<sb::MeshRenderer>(sb::Mesh::Quad(), mat);
    float alpha = -1;
    auto fade = std::make_shared<AnimationClip>("Fade", 1.0f);
    fade->Float("", [&alpha](sb::GameObject&, float a) { alpha = a; }, {{0, 0.0f}, {1, 1.0f}})
        .MaterialColor("Title", "_TintColor", {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0}}})
        .LocalScale("Title", {{0, {1, 1, 1}}, {0.5f, {2, 2, 2}}}, sb::KeyInterpolation::Step)
        .LocalPosition("Missing/Child", {{0, {5, 5, 5}}});
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Fade", fade);
    anim.SetController(c);
    Run(4);
    EXPECT_NEAR(alpha, 0.4f, 1e-4f);
    const sb::Color col = title.GetComponent<sb::MeshRenderer>()->material().GetColor("_TintColor");
    EXPECT_NEAR(col.r, 0.6f, 1e-4f);
    EXPECT_NEAR(col.b, 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(title.transform().localScale().x, 1);  // held until the next key
    Run(2);
    EXPECT_FLOAT_EQ(title.transform().localScale().x, 2);
    EXPECT_EQ(mat->GetColor("_TintColor"), sb::Color::White());  // the shared material is untouched
}

TEST_F(AnimationTest, ListenersHearOfEveryUpdateThatWroteAPose) {
    // A button shows its own state again over what its animation wrote.
    int applied = 0;
    float scaleSeen = -1;
    anim.propertiesApplied().Add([&] {
        ++applied;
        scaleSeen = go.transform().localScale().x;
    });
    anim.Play("Show");
    EXPECT_EQ(applied, 0);  // Play's own pose is not an update
    Run(2);
    EXPECT_EQ(applied, 2);
    EXPECT_NEAR(scaleSeen, 0.4f, 1e-4f);  // raised after the pose was written
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Empty", nullptr);
    anim.SetController(c);
    Run(2);
    EXPECT_EQ(applied, 2);  // a state without a clip writes nothing
}

TEST_F(AnimationTest, ReenablingStartsOverInTheDefaultState) {
    anim.Play("Pulse");
    Run(3);
    go.SetActive(false);
    Run(3);  // an inactive animator does not advance
    EXPECT_NEAR(anim.normalizedTime(), 0.3f, 1e-4f);
    go.SetActive(true);
    EXPECT_EQ(anim.currentStateName(), "Idle");

    // Played while inactive: the state is kept when the object comes back.
    go.SetActive(false);
    anim.Play("Show");
    go.SetActive(true);
    rx.events.clear();
    EXPECT_EQ(anim.currentStateName(), "Show");
    Run(5);
    EXPECT_EQ(rx.events, (std::vector<std::string>{"OnAnimationFinish"}));
}

}  // namespace
