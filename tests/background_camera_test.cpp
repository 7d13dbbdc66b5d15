// The background colour: set at once, faded over real time from the colour shown, one fade at a time.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "services/GBackgroundCamera.h"

namespace {

constexpr sb::Color kBlack{0, 0, 0, 1};
constexpr sb::Color kWhite{1, 1, 1, 1};

struct BackgroundCameraTest : ::testing::Test {
    sb::World world;
    sb::Camera* camera = nullptr;
    GBackgroundCamera* bg = nullptr;
    static constexpr double kDt = 0.125;  // exact in binary: the counter meets the tween time exactly

    BackgroundCameraTest() {
        sb::GameObject& go = world.CreateObject("Background");
        camera = &go.AddComponent<sb::Camera>();
        bg = &go.AddComponent<GBackgroundCamera>();
        bg->SetColor(kBlack);
        Frames(1);  // fades are asked for inside a frame, whose real duration counts at once
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    sb::Color shown() const { return camera->backgroundColor; }
};

void ExpectColor(sb::Color actual, sb::Color expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.r, expected.r, tol);
    EXPECT_NEAR(actual.g, expected.g, tol);
    EXPECT_NEAR(actual.b, expected.b, tol);
    EXPECT_NEAR(actual.a, expected.a, tol);
}

TEST_F(BackgroundCameraTest, IsTheSingleInstanceAndSetColorActsAtOnce) {
    EXPECT_EQ(GBackgroundCamera::instance(), bg);
    bg->SetColor({0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(shown(), (sb::Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(bg->fading());
}

TEST_F(BackgroundCameraTest, FadesOverItsTweenTimeInRealTimeAlsoWhileTheTimeScaleIsZero) {
    world.time().timeScale = 0;
    bg->ToColor(kWhite);
    EXPECT_EQ(shown(), kBlack);  // the first frame of a fade shows where it starts
    Frames(20);                  // 2.5 s of real time
    ExpectColor(shown(), {0.5f, 0.5f, 0.5f, 1});
    EXPECT_TRUE(bg->fading());
    Frames(19);
    EXPECT_LT(shown().r, 1.0f);
    Frames(1);  // the counter reaches 5 s: exactly the target, and the fade ends
    EXPECT_EQ(shown(), kWhite);
    EXPECT_FALSE(bg->fading());
}

TEST_F(BackgroundCameraTest, ToTheColourAlreadyShownSetsItAndEndsAtOnce) {
    bg->ToColor({0, 0, 0, 1.0f + 1e-7f});
    EXPECT_FALSE(bg->fading());
    EXPECT_EQ(shown(), (sb::Color{0, 0, 0, 1.0f + 1e-7f}));
}

TEST_F(BackgroundCameraTest, ANewFadeStartsFromTheColourShownAndLastsTheFullTime) {
    const sb::Color a{1, 0, 0, 1}, b{0, 0, 1, 1};
    bg->ToColor(a);
    Frames(8);  // 1 s: 20 % of the way to A
    ExpectColor(shown(), {0.2f, 0, 0, 1});
    bg->ToColor(b);
    Frames(20);  // half of the second fade
    ExpectColor(shown(), {0.1f, 0, 0.5f, 1});
    Frames(19);
    EXPECT_TRUE(bg->fading());
    Frames(1);
    EXPECT_EQ(shown(), b);
}

TEST_F(BackgroundCameraTest, SetColorDuringAFadeEndsItThere) {
    bg->ToColor(kWhite);
    Frames(5);
    bg->SetColor({0, 1, 0, 1});
    Frames(30);
    EXPECT_EQ(shown(), (sb::Color{0, 1, 0, 1}));
    EXPECT_FALSE(bg->fading());
}

TEST_F(BackgroundCameraTest, ATweenTimeOfZeroJumpsToTheTargetOnTheFirstFrame) {
    bg->m_TweenTime = 0;
    bg->ToColor(kWhite);
    EXPECT_EQ(shown(), kWhite);
    EXPECT_FALSE(bg->fading());
}

TEST_F(BackgroundCameraTest, DeactivatingTheCameraStopsTheFadeWhereItIs) {
    bg->ToColor(kWhite);
    Frames(10);
    const sb::Color mid = shown();
    bg->gameObject().SetActive(false);
    Frames(60);
    EXPECT_EQ(shown(), mid);
}

}  // namespace
