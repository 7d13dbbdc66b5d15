// The camera rig: the orbital follow offset and heading bias place the camera, the look-at stage
// aims it, it follows in the late phase, damps, snaps to new targets, and can be swung by a tween.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera_rig.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace {

using sb::CameraRig;
using sb::OrbitalFollow;
using sb::Vector3;

void ExpectVec(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct RigTest : ::testing::Test {
    sb::World world;
    sb::GameObject& player = world.CreateObject("Player");
    sb::GameObject& camera = world.CreateObject("Main Camera");
    CameraRig& rig = world.CreateObject("Rig").AddComponent<CameraRig>();
    OrbitalFollow& orbit = rig.AddStage<OrbitalFollow>();
    sb::LookAtAim& aim = rig.AddStage<sb::LookAtAim>();

    RigTest() {
        rig.SetDriven(&camera.transform());
        rig.SetFollow(&player.transform());
        rig.SetLookAt(&player.transform());
    }
    // The camera looks straight at the player.
    void ExpectAimed() {
        const Vector3 to = (player.transform().position() - camera.transform().position()).Normalized();
        EXPECT_GT(Vector3::Dot(camera.transform().forward(), to), 0.99999f);
        EXPECT_NEAR(camera.transform().right().y, 0, 1e-4f);  // no roll
    }
};

TEST_F(RigTest, FollowOffsetAndHeadingBiasPlaceTheCamera) {
    struct Case {
        Vector3 target, offset;
        float bias;
        Vector3 camera;
    };
    const Case cases[] = {
        {{0, 1.5f, 0}, {-15, 25, -25}, 0, {-15, 26.5f, -25}},  // the game view, behind and to the left
        {{0, 1.5f, 0}, {-20, 20, -20}, 90, {-20, 21.5f, 20}},  // the menu view: a quarter turn round
        {{3, 1, 4}, {15, 25, -25}, 0, {18, 26, -21}},          // the mirrored game view
        {{3, 1, 4}, {0, 10, -10}, -90, {13, 11, 4}},           // the other way round
        {{0, 0, 0}, {0, 5, -10}, 180, {0, 5, 10}},             // from the front
        {{0, 0, 0}, {0, 0, -10}, 45, {-7.0711f, 0, -7.0711f}},
    };
    for (const Case& c : cases) {
        player.transform().SetPosition(c.target);
        orbit.SetFollowOffset(c.offset);
        orbit.SetHeadingBias(c.bias);
        world.Frame(1.0 / 60);
        ExpectVec(camera.transform().position(), c.camera);
        ExpectAimed();
    }
    ExpectVec(rig.transform().position(), {0, 0, 0}, 0);  // the rig drives the camera, not itself
}

TEST_F(RigTest, HeadingFollowsTheTargetsForwardUnlessWorld) {
    orbit.SetFollowOffset({0, 5, -10});
    player.transform().SetEulerAngles({0, 90, 0});  // facing +x
    world.Frame(1.0 / 60);
    ExpectVec(camera.transform().position(), {-10, 5, 0});
    orbit.SetHeading(OrbitalFollow::Heading::World);
    world.Frame(1.0 / 60);
    ExpectVec(camera.transform().position(), {0, 5, -10});
}

// Moves its object in the late hook, as a character's follower or a script may.
class LateMover : public sb::Component {
protected:
    void OnLateFrame() override { transform().Translate({0, 0, 1}, sb::Space::World); }
};

TEST_F(RigTest, FollowsInTheLatePhaseAfterTheLateHooks) {
    player.AddComponent<LateMover>();
    orbit.SetFollowOffset({-15, 25, -25});
    world.Frame(1.0 / 60);  // first-active frame
    for (int i = 0; i < 5; ++i) {
        world.Frame(1.0 / 60);
        ExpectVec(camera.transform().position(), player.transform().position() + Vector3{-15, 25, -25});
    }
}

TEST_F(RigTest, DampingLagsButSnapsToANewTarget) {
    orbit.SetFollowOffset({0, 10, -10});
    orbit.SetDamping({1, 1, 1});
    aim.SetDamping(0.5f);
    world.Frame(0.1);  // the first update places the camera at once
    ExpectVec(camera.transform().position(), {0, 10, -10});
    player.transform().SetPosition({10, 0, 0});
    world.Frame(0.1);
    ExpectVec(camera.transform().position(), {10 * (1 - std::exp(-0.1f)), 10, -10});
    for (int i = 0; i < 100; ++i) world.Frame(0.1);
    ExpectVec(camera.transform().position(), {10, 10, -10});
    ExpectAimed();

    // Paused: the rig holds still.
    player.transform().SetPosition({0, 0, 0});
    world.time().timeScale = 0;
    world.Frame(0.1);
    ExpectVec(camera.transform().position(), {10, 10, -10});
    world.time().timeScale = 1;

    sb::GameObject& other = world.CreateObject("Other");
    other.transform().SetPosition({-50, 0, 0});
    rig.SetFollow(&other.transform());
    rig.SetLookAt(&other.transform());
    world.Frame(0.1);
    ExpectVec(camera.transform().position(), {-50, 10, -10});
}

TEST_F(RigTest, ATweenSwingsOffsetAndBiasEveryFrame) {
    // The swing from the menu view to the game view: offset and bias interpolated by one value.
    const Vector3 from{-20, 20, -20}, to{-15, 25, -25};
    orbit.SetFollowOffset(from);
    orbit.SetHeadingBias(90);
    world.tweens()
        .Value(0.0f, 1.0f, 1.0f,
               [&](float p) {
                   orbit.SetFollowOffset(Vector3::Lerp(from, to, p));
                   orbit.SetHeadingBias(sb::Lerp(90, 0, p));
               })
        .SetEase(sb::Ease::Linear);
    for (int i = 0; i < 5; ++i) world.Frame(0.1);
    const Vector3 mid = sb::Quaternion::AngleAxis(45, Vector3::Up()) * Vector3::Lerp(from, to, 0.5f);
    ExpectVec(camera.transform().position(), mid);
    for (int i = 0; i < 6; ++i) world.Frame(0.1);
    ExpectVec(camera.transform().position(), to);
    ExpectVec(orbit.followOffset(), to, 0);
    EXPECT_EQ(orbit.headingBias(), 0);
}

TEST_F(RigTest, FollowsAFallingBodyWhereItIsDrawn) {
    // Frames half a physics step long: a frame without a step draws the body halfway between its
    // last two steps, and the camera must follow that point, not the body's transform.
    world.time().fixedDeltaTime = 0.02f;
    player.AddComponent<sb::Rigidbody>();
    player.AddComponent<sb::BoxCollider>();
    player.transform().SetPosition({0, 50, 0});
    orbit.SetFollowOffset({0, 10, -10});
    for (int i = 0; i < 4; ++i) world.Frame(0.01);  // falling for a few steps
    for (int i = 0; i < 6; ++i) {
        world.Frame(0.01);
        const float alpha = i % 2 == 0 ? 0.5f : 0.0f;
        Vector3 drawn;
        sb::Quaternion rot;
        ASSERT_TRUE(world.physics().InterpolatedPose(player.transform(), alpha, drawn, rot));
        if (alpha > 0) {
            EXPECT_GT(drawn.y - player.transform().position().y, 1e-4f);
        }
        EXPECT_NEAR(camera.transform().position().y - 10, drawn.y, 1e-4f) << i;
    }
}

TEST_F(RigTest, DestroyedTargetLeavesTheCameraWhereItWas) {
    world.Frame(0.1);
    const Vector3 before = camera.transform().position();
    world.Destroy(&player);
    world.Frame(0.1);
    EXPECT_EQ(rig.follow(), nullptr);
    EXPECT_EQ(rig.lookAt(), nullptr);
    ExpectVec(camera.transform().position(), before, 0);
    EXPECT_EQ(rig.GetStage<OrbitalFollow>(0), &orbit);
    EXPECT_EQ(rig.GetStage<OrbitalFollow>(1), nullptr);  // the aim stage is no orbital follow
    EXPECT_EQ(rig.stage(2), nullptr);
}

}  // namespace
