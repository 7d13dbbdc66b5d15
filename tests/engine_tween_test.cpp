// The tweening library: time bases, start values read when a tween begins, relative and shortest-way
// tweens, eases, sequences, kills with and without completion, pooled handles, destroyed targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"

namespace {

using sb::Ease;
using sb::Quaternion;
using sb::Tween;
using sb::Vector3;

struct TweenTest : ::testing::Test {
    sb::World world;
    sb::TweenEngine& tw = world.tweens();
    sb::Transform& t = world.CreateObject("Target").transform();

    void Run(int frames, double dt = 0.1) {
        for (int i = 0; i < frames; ++i) world.Frame(dt);
    }
};

void ExpectVec(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TweenEase, KnownValuesAndEndpoints) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Default, 0.5f, 0.75f},  // out-quad
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, 0.5f * (1 - std::sqrt(0.5f))},
        {Ease::OutBack, 0.5f, 1.0876975f},  // the overshoot above the end value
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(sb::EaseValue(c.ease, c.t), c.expected, 1e-5f) << int(c.ease);
    for (int e = 0; e <= int(Ease::InOutBack); ++e) {
        EXPECT_NEAR(sb::EaseValue(Ease(e), 0), 0, 1e-6f) << e;
        EXPECT_NEAR(sb::EaseValue(Ease(e), 1), 1, 1e-6f) << e;
    }
    // A larger overshoot goes further past the end.
    EXPECT_GT(sb::EaseValue(Ease::OutBack, 0.7f, 3.0f), sb::EaseValue(Ease::OutBack, 0.7f));
}

TEST_F(TweenTest, ScaledTweensStandStillAtTimeScaleZeroWhileUnscaledOnesRun) {
    sb::Transform& u = world.CreateObject("Button").transform();
    int scaledDone = 0, unscaledDone = 0;
    tw.Scale(t, 2.0f, 0.5f).OnComplete([&] { ++scaledDone; });
    tw.Scale(u, 2.0f, 0.5f).SetUnscaled().OnComplete([&] { ++unscaledDone; });
    world.time().timeScale = 0;
    Run(3);
    ExpectVec(t.localScale(), Vector3::One());
    EXPECT_GT(u.localScale().x, 1.5f);
    EXPECT_LT(u.localScale().x, 2.0f);
    Run(3);
    ExpectVec(u.localScale(), {2, 2, 2}, 0);
    EXPECT_EQ(unscaledDone, 1);
    EXPECT_EQ(scaledDone, 0);
    world.time().timeScale = 1;
    Run(5);
    ExpectVec(t.localScale(), {2, 2, 2}, 0);
    EXPECT_EQ(scaledDone, 1);
    EXPECT_EQ(unscaledDone, 1);
}

TEST_F(TweenTest, TweenAdvancesByEaseOverItsDuration) {
    // Scale 0 -> 1 over 0.6 s with a back-out ease: at 0.3 s it stands at the overshoot value.
    t.SetLocalScale({0, 0, 0});
    const Tween h = tw.Scale(t, 1.0f, 0.6f).SetEase(Ease::OutBack);
    Run(3);
    EXPECT_NEAR(t.localScale().x, 1.0876975f, 1e-4f);
    EXPECT_TRUE(h.active());
    Run(3);
    ExpectVec(t.localScale(), Vector3::One(), 0);  // the exact end value on the last frame
    EXPECT_FALSE(h.active());
}

TEST_F(TweenTest, KillWithOrWithoutCompletion) {
    struct Case {
        bool complete;
        float scale;  // after the kill, for good
        int callbacks;
    };
    for (const Case c : {Case{false, 1.4f, 0}, Case{true, 3.0f, 1}}) {
        t.SetLocalScale(Vector3::One());
        int done = 0;
        const Tween h = tw.Scale(t, 3.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
        tw.Move(t, {0, 5, 0}, 1.0f);
        Run(2);
        tw.Scale(world.CreateObject("Other").transform(), 2.0f, 1.0f);
        EXPECT_EQ(tw.Kill(&t, c.complete), 2);
        EXPECT_FALSE(h.active());
        EXPECT_FALSE(tw.IsTweening(&t));
        EXPECT_GE(tw.activeCount(), 1u);  // the other object's tween runs on
        EXPECT_NEAR(t.localScale().x, c.scale, 1e-4f) << c.complete;
        EXPECT_NEAR(t.position().y, c.complete ? 5.0f : sb::EaseValue(Ease::Default, 0.2f) * 5, 1e-4f);
        Run(10);
        EXPECT_NEAR(t.localScale().x, c.scale, 1e-4f) << "stays where the kill left it";
        EXPECT_EQ(done, c.callbacks);
        t.SetPosition({});
    }
}

TEST_F(TweenTest, DelayedTweenReadsItsStartValueWhenTheDelayEnds) {
    // A timed return: shrink over 0.3 s after 5 s; the spawner sets the scale after the tween started.
    t.SetLocalScale({0, 0, 0});
    int returned = 0;
    const Tween h = tw.Scale(t, 0.0f, 0.3f).SetDelay(5).SetEase(Ease::Linear).OnComplete([&] { ++returned; });
    world.Frame(0.1);
    t.SetLocalScale({2, 2, 2});
    Run(48);  // 4.9 s
    ExpectVec(t.localScale(), {2, 2, 2});
    EXPECT_TRUE(h.active());
    Run(2);  // 5.1 s: a third of the shrink, from the spawner's scale
    EXPECT_NEAR(t.localScale().x, 2.0f * (1 - 0.1f / 0.3f), 1e-3f);
    Run(2);
    ExpectVec(t.localScale(), {0, 0, 0}, 0);
    EXPECT_EQ(returned, 1);
}

TEST_F(TweenTest, RelativeTweensAddToTheValueAtTheirStart) {
    t.SetPosition({1, 3, 2});
    tw.MoveY(t, 20, 1.0f).SetRelative().SetDelay(0.5f);
    world.Frame(0.2);
    t.SetPosition({4, -5, 6});  // moved again before the rise begins
    Run(15);
    ExpectVec(t.position(), {4, 15, 6});

    sb::GameObject& child = world.CreateObject("Child", &t);
    t.SetPosition({0, 10, 0});
    child.transform().SetLocalPosition({1, 0, 0});
    tw.Move(child.transform(), {0, 0, 5}, 0.2f).SetRelative();
    Run(3);
    ExpectVec(child.transform().position(), {1, 10, 5});  // relative to the world start position

    float last = 0;
    tw.Value(2.0f, 3.0f, 0.2f, [&](float v) { last = v; }).SetRelative();
    Run(3);
    EXPECT_FLOAT_EQ(last, 5.0f);
}

TEST_F(TweenTest, MoveYLeavesTheOtherAxesFree) {
    // The fog plane: its height is tweened while something else moves it across every frame.
    t.SetPosition({0, 0, 0});
    tw.MoveY(t, -1.5f, 0.5f);
    for (int i = 1; i <= 6; ++i) {
        t.SetPosition({float(i), t.position().y, float(2 * i)});
        world.Frame(0.1);
    }
    ExpectVec(t.position(), {6, -1.5f, 12});
}

TEST_F(TweenTest, RotationTakesTheShortestWay) {
    struct Case {
        Vector3 from, to, half;
    };
    const Case cases[] = {
        {{0, 350, 0}, {0, 10, 0}, {0, 0, 0}},  // across 0, not round through 180
        {{0, 10, 0}, {0, 350, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 90, 0}, {0, 45, 0}},  // the character's turn
        {{0, 90, 0}, {0, 0, 0}, {0, 45, 0}},
    };
    for (const Case& c : cases) {
        t.SetEulerAngles(c.from);
        tw.Rotate(t, c.to, 1.0f).SetEase(Ease::Linear);
        Run(5);
        EXPECT_LT(Quaternion::Angle(t.rotation(), Quaternion::Euler(c.half)), 0.05f) << c.from.y << " -> " << c.to.y;
        Run(5);
        EXPECT_LT(Quaternion::Angle(t.rotation(), Quaternion::Euler(c.to)), 1e-3f);
    }
    // A cube's entry pose (0, 180, 90) turns back to rest: halfway it is half the shortest angle away.
    const Quaternion start = Quaternion::Euler(0, 180, 90);
    t.SetRotation(start);
    tw.Rotate(t, {0, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Run(5);
    const float total = Quaternion::Angle(start, Quaternion::Identity());
    EXPECT_NEAR(Quaternion::Angle(start, t.rotation()), total / 2, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(t.rotation(), Quaternion::Identity()), total / 2, 0.05f);
}

TEST_F(TweenTest, SequenceWaitsThenRunsItsPartsInOrder) {
    std::vector<std::string> log;
    sb::Transform& other = world.CreateObject("Other").transform();
    tw.CreateSequence()
        .AppendInterval(2)
        .Append(tw.Scale(t, 0.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("shrunk"); }))
        .Join(tw.Move(other, {0, 4, 0}, 1.0f).SetEase(Ease::Linear))
        .AppendCallback([&] { log.push_back("after move"); })
        .OnComplete([&] { log.push_back("sequence"); });
    Run(10);                     // 1.0 s
    t.SetLocalScale({3, 3, 3});  // the shrink starts from what the object has at 2 s
    Run(9);                      // 1.9 s
    ExpectVec(t.localScale(), {3, 3, 3});
    ExpectVec(other.position(), {0, 0, 0});
    Run(3);  // 2.2 s
    EXPECT_NEAR(t.localScale().x, 3.0f * (1 - 0.2f / 0.5f), 1e-3f);
    EXPECT_NEAR(other.position().y, 0.8f, 1e-3f);
    Run(3);  // 2.5 s
    EXPECT_EQ(log, (std::vector<std::string>{"shrunk"}));
    Run(5);  // 3.0 s: the joined move ends, then the callback, then the sequence
    EXPECT_EQ(log, (std::vector<std::string>{"shrunk", "after move", "sequence"}));
    ExpectVec(other.position(), {0, 4, 0}, 0);
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweenTest, SequenceInsideASequence) {
    sb::Transform& other = world.CreateObject("Other").transform();
    const Tween shrink = tw.Scale(t, 0.0f, 0.5f).SetEase(Ease::Linear);
    const Tween rise = tw.MoveY(other, 2, 0.5f).SetEase(Ease::Linear);
    const sb::Sequence inner = tw.CreateSequence().Append(shrink).Append(rise);
    int done = 0;
    const sb::Sequence outer = tw.CreateSequence().AppendInterval(1).Append(inner).OnComplete([&] { ++done; });
    EXPECT_FLOAT_EQ(outer.duration(), 2.0f);
    Run(12);  // 1.2 s
    EXPECT_NEAR(t.localScale().x, 0.6f, 1e-3f);
    ExpectVec(other.position(), {});
    Run(6);  // 1.8 s
    EXPECT_NEAR(other.position().y, 1.2f, 1e-3f);
    EXPECT_FALSE(shrink.active());
    EXPECT_TRUE(rise.active());
    // Neither a running tween nor a sequence's own holder can join it.
    sb::Log::SetQuiet(true);
    const sb::Sequence late = tw.CreateSequence();
    late.Append(rise).Append(outer);
    sb::Log::SetQuiet(false);
    EXPECT_FLOAT_EQ(late.duration(), 0.0f);
    EXPECT_TRUE(outer.active());
    sb::Log::SetQuiet(true);
    const sb::Sequence a = tw.CreateSequence(), b = tw.CreateSequence();
    a.Append(b);
    b.Append(a);  // would hold itself
    sb::Log::SetQuiet(false);
    EXPECT_FLOAT_EQ(b.duration(), 0.0f);
    // The inner part's target ends the outer sequence; every handle inside reads gone.
    EXPECT_EQ(tw.Kill(&other), 1);
    EXPECT_FALSE(outer.active());
    EXPECT_FALSE(inner.active());
    EXPECT_FALSE(rise.active());
    Run(5);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(other.position().y, 1.2f, 1e-3f);
}

TEST_F(TweenTest, KillingAPartsTargetKillsItsSequence) {
    // A cube whose removal sequence is pending goes back to the pool and is placed again: cancelling
    // its tweens must also cancel the pending shrink, or the placed cube would vanish.
    int disabled = 0;
    const sb::Sequence seq = tw.CreateSequence();
    seq.AppendInterval(2).Append(tw.Scale(t, 0.0f, 0.5f).OnComplete([&] { ++disabled; }));
    Run(5);
    EXPECT_TRUE(tw.IsTweening(&t));
    EXPECT_EQ(tw.Kill(&t), 1);
    EXPECT_FALSE(seq.active());
    Run(30);
    ExpectVec(t.localScale(), Vector3::One());
    EXPECT_EQ(disabled, 0);

    // A sequence over two targets ends with either of them.
    sb::Transform& other = world.CreateObject("Other").transform();
    for (sb::Transform* victim : {&t, &other}) {
        const sb::Sequence two = tw.CreateSequence();
        two.Append(tw.Scale(t, 2.0f, 1.0f)).Append(tw.Scale(other, 2.0f, 1.0f));
        EXPECT_TRUE(tw.IsTweening(&other));
        EXPECT_EQ(tw.Kill(victim), 1);
        EXPECT_FALSE(two.active());
    }

    // A target given to a part after it joined still counts.
    float value = 0;
    const Tween part = tw.Value(0.0f, 1.0f, 1.0f, [&value](float x) { value = x; });
    const sb::Sequence withValue = tw.CreateSequence().Append(part);
    part.SetTarget(&value);
    EXPECT_EQ(tw.Kill(&value), 1);
    EXPECT_FALSE(withValue.active());

    // Killed with completion, every remaining part jumps to its end and calls back in order.
    std::vector<int> order;
    tw.CreateSequence()
        .Append(tw.Scale(t, 2.0f, 1.0f).OnComplete([&] { order.push_back(1); }))
        .Append(tw.MoveY(t, 7, 1.0f).OnComplete([&] { order.push_back(2); }))
        .OnComplete([&] { order.push_back(3); });
    world.Frame(0.1);
    tw.Kill(&t, true);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    ExpectVec(t.localScale(), {2, 2, 2}, 0);
    EXPECT_FLOAT_EQ(t.position().y, 7);
}

TEST_F(TweenTest, PoolReusesSlotsAndOldHandlesReadGone) {
    std::vector<sb::Transform*> targets;
    targets.reserve(100);
    for (int i = 0; i < 100; ++i) targets.push_back(&world.CreateObject("T").transform());
    std::vector<Tween> first;
    first.reserve(targets.size());
    for (auto* x : targets) first.push_back(tw.Scale(*x, 2.0f, 0.2f));
    EXPECT_EQ(tw.activeCount(), 100u);
    Run(3);
    const std::size_t pool = tw.poolSize();
    for (const Tween& h : first) EXPECT_FALSE(h.active());
    std::vector<Tween> second;
    second.reserve(targets.size());
    for (auto* x : targets) second.push_back(tw.Scale(*x, 1.0f, 0.2f));
    EXPECT_EQ(tw.poolSize(), pool);  // the same slots, no growth
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].active());
        EXPECT_TRUE(second[i].active());
        EXPECT_FALSE(first[i] == second[i]);
    }
    // Calls through a gone handle change nothing.
    first[0].Kill(true);
    first[0].SetDelay(100).OnComplete([] { ADD_FAILURE() << "a gone handle reached a new tween"; });
    EXPECT_TRUE(second[0].active());
    Run(3);
    ExpectVec(targets[0]->localScale(), Vector3::One(), 0);
}

TEST_F(TweenTest, DestroyedTargetEndsTheTweenSilently) {
    sb::GameObject& balloon = world.CreateObject("Balloon");
    int done = 0;
    const Tween h = tw.MoveY(balloon.transform(), 20, 1.0f).SetRelative().OnComplete([&] { ++done; });
    struct Owner : sb::Component {};
    sb::GameObject& holder = world.CreateObject("Holder");
    float seen = -1;
    const Tween v = tw.Value(0.0f, 1.0f, 1.0f, [&](float x) { seen = x; }).SetLink(&holder.AddComponent<Owner>());
    Run(2);
    world.Destroy(&balloon);
    world.Destroy(&holder);
    const float last = seen;
    Run(12);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(h.active());
    EXPECT_FALSE(v.active());
    EXPECT_EQ(seen, last);
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweenTest, ScaleShakeStaysWithinItsStrengthAndComesBack) {
    t.SetLocalScale({1.5f, 1.5f, 1.5f});
    const Tween h = tw.ShakeScale(t, 0.5f, 1.0f, 10, 90, true);
    float biggest = 0;
    for (int i = 0; i < 4; ++i) {
        world.Frame(0.1);
        const Vector3 off = t.localScale() - Vector3{1.5f, 1.5f, 1.5f};
        biggest = std::max(biggest, off.Length());
        EXPECT_LE(off.Length(), std::sqrt(3.0f) + 1e-4f);
    }
    EXPECT_GT(biggest, 0.05f);  // it did shake
    Run(2);
    EXPECT_FALSE(h.active());
    ExpectVec(t.localScale(), {1.5f, 1.5f, 1.5f}, 0);

    // Without fading the moves keep their size; with fading the last moves are smaller.
    t.SetLocalPosition({});
    tw.ShakePosition(t, 1.0f, 2.0f, 10, 90, false);
    float late = 0;
    for (int i = 0; i < 19; ++i) {
        world.Frame(0.05);
        if (i >= 14) late = std::max(late, t.localPosition().Length());
    }
    EXPECT_GT(late, 0.5f);
    Run(2);
    ExpectVec(t.localPosition(), {}, 0);
}

TEST_F(TweenTest, MaterialColourByPropertyName) {
    sb::Material fog("Fog");
    fog.SetColor("_TintColor", {0, 0, 0, 1});
    fog.SetColor("_Color", {1, 0, 0, 1});
    tw.MaterialColor(fog, "_TintColor", {1, 1, 0, 0}, 0.5f).SetEase(Ease::Linear);
    Run(2);
    const sb::Color mid = fog.GetColor("_TintColor");
    EXPECT_NEAR(mid.r, 0.4f, 1e-4f);
    EXPECT_NEAR(mid.a, 0.6f, 1e-4f);
    Run(4);
    EXPECT_EQ(fog.GetColor("_TintColor"), (sb::Color{1, 1, 0, 0}));
    EXPECT_EQ(fog.GetColor("_Color"), (sb::Color{1, 0, 0, 1}));
    // A renderer's own material goes with its object: a tween linked to the object ends with it.
    sb::GameObject& plane = world.CreateObject("FogPlane");
    sb::MeshRenderer& r = world.CreateObject("Plane", &plane.transform()).AddComponent<sb::MeshRenderer>();
    int done = 0;
    const Tween linked =
        tw.MaterialColor(r.material(), "_TintColor", {0, 0, 0, 0}, 0.5f).SetLink(&plane).OnComplete([&] { ++done; });
    Run(1);
    world.Destroy(&plane);
    Run(10);  // under the address sanitizer, a write to the freed material would show here
    EXPECT_FALSE(linked.active());
    EXPECT_EQ(done, 0);

    // A property name too long to keep is refused and logged, not cut short.
    std::vector<std::string> lines;
    sb::Log::SetQuiet(true);
    sb::Log::SetSink([&lines](sb::Log::Level, std::string_view line) { lines.emplace_back(line); });
    EXPECT_FALSE(tw.MaterialColor(fog, std::string(40, 'x'), {}, 1).active());
    sb::Log::SetSink(nullptr);
    sb::Log::SetQuiet(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string(40, 'x')), std::string::npos);
}

TEST_F(TweenTest, ValueTweensCallTheirSetterEveryStepEndingOnTheTarget) {
    std::vector<float> floats;
    Vector3 v3;
    sb::Color col;
    sb::Vector2 v2;
    tw.Value(0.0f, 1.0f, 0.3f, [&](float p) { floats.push_back(p); }).SetEase(Ease::Linear);
    tw.Value(Vector3{-20, 20, -20}, Vector3{-15, 25, -25}, 0.3f, [&](Vector3 v) { v3 = v; });
    tw.Value(sb::Color{0, 0, 0, 0}, sb::Color{1, 0.5f, 0.25f, 1}, 0.3f, [&](sb::Color c) { col = c; });
    tw.Value(sb::Vector2{1, 1}, sb::Vector2{0, 3}, 0.3f, [&](sb::Vector2 v) { v2 = v; }).SetTarget(&v2);
    EXPECT_TRUE(tw.IsTweening(&v2));
    Run(4);
    ASSERT_EQ(floats.size(), 3u);
    EXPECT_NEAR(floats[0], 1.0f / 3, 1e-4f);
    EXPECT_NEAR(floats[1], 2.0f / 3, 1e-4f);
    EXPECT_EQ(floats[2], 1.0f);
    ExpectVec(v3, {-15, 25, -25}, 0);
    EXPECT_EQ(col, (sb::Color{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(v2, (sb::Vector2{0, 3}));
}

TEST_F(TweenTest, CallbacksAndSettersMayStartAndKillTweens) {
    // A completion that restarts a tween on the same target, and a setter that kills its own tween.
    int restarts = 0;
    tw.Scale(t, 2.0f, 0.1f).OnComplete([&] {
        ++restarts;
        tw.Kill(&t);
        tw.Scale(t, 0.5f, 0.1f).OnComplete([&] { ++restarts; });
    });
    int calls = 0;
    Tween self;
    self = tw.Value(0.0f, 1.0f, 1.0f, [&](float) {
                 ++calls;
                 self.Kill();
             }).OnComplete([] { ADD_FAILURE() << "killed from its own setter"; });
    Run(1);
    EXPECT_EQ(restarts, 1);
    ExpectVec(t.localScale(), {2, 2, 2}, 0);  // the new tween starts next frame
    Run(1);
    EXPECT_EQ(restarts, 2);
    ExpectVec(t.localScale(), {0.5f, 0.5f, 0.5f}, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(self.active());

    int fired = 0;
    tw.DelayedCall(0.25f, [&] { ++fired; });
    Run(2);
    EXPECT_EQ(fired, 0);
    Run(1);
    EXPECT_EQ(fired, 1);
}

}  // namespace
