// The run controller in the game scene as the content builds it: the run states and the lost
// event, taps by state, the fog test, a new run, the camera views across theme switches and runs,
// continuing, and a pending theme switch carried out at the next landing.
#include <gtest/gtest.h>

#include "characters/PlayerManager.h"
#include "content/content.h"
#include "platform/camera_rig.h"
#include "platform/tween.h"
#include "run/AutoMap.h"
#include "run/GameManager.h"
#include "run/Map.h"
#include "run/Player.h"
#include "run_fixture.h"
#include "services/GSocialManager.h"

namespace {

using runtest::Near;
using sb::Vector3;

// Loads the real Game scene and drives the run controller through it, checking state, camera, fog
// and character after stepped frames. GameScene registers the content, loads the scene and runs
// one frame before it takes the two manager singletons. Each test builds its own scene, calls
// entry points such as PlayeGame, TouchHandler or ChangeView and then steps time where the effect
// needs frames, as camera swings and landings do.
struct GameScene {
    sb::World world{{}, 3};
    GameManager* gm = nullptr;
    PlayerManager* pm = nullptr;
    int lost = 0;
    GameScene() {
        sb::Log::SetQuiet(true);
        sb::content::Register(world);
        EXPECT_TRUE(world.LoadScene("Game"));
        Frame();
        gm = GameManager::instance();
        pm = PlayerManager::instance();
        // Subscribed after loading, so lost counts what the test itself causes. The lambda holds
        // this, so a GameScene must stay where it was built.
        gm->OnLost.Add([this] { ++lost; });
    }
    ~GameScene() { sb::Log::SetQuiet(false); }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Frame(1.0 / 60.0);
    }
    void Seconds(double s) { Frame(static_cast<int>(s * 60 + 0.5)); }
    Vector3 Offset() const { return gm->cmTrans->followOffset(); }
    Vector3 PlayerPos() const { return gm->playerGO->transform().position(); }
};

TEST(RunGameManager, TheSceneStartsInTheMenuViewWithTheCharacterOnTheTrack) {
    GameScene s;
    ASSERT_NE(s.gm, nullptr);
    ASSERT_NE(s.gm->cmTrans, nullptr) << "the rig's first stage is an orbital follow";
    EXPECT_EQ(s.gm->state, eGameState::NONE);
    EXPECT_TRUE(Near(s.PlayerPos(), {0, 1.5f, 0}, 0.05f));
    EXPECT_EQ(s.gm->player->gameMgr, s.gm);
    EXPECT_EQ(s.gm->currentCamera->follow(), &s.gm->playerGO->transform());
    // Compares by the angle between the rotations, because one rotation can be written with
    // different Euler angles.
    EXPECT_LT(sb::Quaternion::Angle(s.gm->sun->localRotation(), sb::Quaternion::Euler(130, 0, 0)), 0.01f);
    EXPECT_TRUE(s.gm->playerGO->CompareTag("Player"));
    EXPECT_TRUE(sb::Camera::main()->depthTexture);
    s.Seconds(1);
    EXPECT_TRUE(Near(s.PlayerPos(), {0, 1.5f, 0}, 0.05f)) << "no run: the character stands";
}

TEST(RunGameManager, LosingRaisesTheLostEventAndAsksForOneScreenshot) {
    GameScene s;
    GSocialManager* social = GSocialManager::instance();
    ASSERT_NE(social, nullptr);
    s.gm->Run();
    s.gm->SetState(eGameState::GAMEOVER);
    // The screenshot needs a frame: the manager is busy right after the state change and has the
    // textures once the next frame has run.
    EXPECT_TRUE(social->busy());
    // Setting GAMEOVER again must change nothing, so the lost count below stays at 1.
    s.gm->SetState(eGameState::GAMEOVER);
    EXPECT_EQ(s.lost, 1);
    s.Frame();
    EXPECT_FALSE(social->busy());
    ASSERT_TRUE(social->screenshotTexture());
    EXPECT_EQ(social->screenshotTexture()->width(), 540);
    EXPECT_EQ(social->fullScreenshotTexture()->height(), 960);
}

TEST(RunGameManager, TheCharacterDiesOnceEvenWhenTwoDeathsMeetInOneStep) {
    GameScene s;
    s.gm->PlayeGame();
    s.Seconds(0.2);
    // No frame runs between the two calls, so only what the first Die changes at once can stop the
    // second from raising the event again.
    s.gm->player->Die();
    s.gm->player->Die();
    EXPECT_EQ(s.lost, 1);
    EXPECT_EQ(s.gm->state, eGameState::GAMEOVER);
}

TEST(RunGameManager, TapsActByState) {
    struct Case {
        eGameState state;
        eGameState after;
        int score;
        bool turned;
    };
    const Case cases[] = {
        {eGameState::NONE, eGameState::NONE, 0, false},
        {eGameState::GAMEOVER, eGameState::GAMEOVER, 0, false},
        {eGameState::TOUCHTOPLAY, eGameState::NORMAL, 0, false},  // only starts, no turn
        {eGameState::NORMAL, eGameState::NORMAL, 1, true},
    };
    for (const Case& c : cases) {
        GameScene s;
        s.gm->PlayeGame();
        s.Seconds(0.2);  // on the ground
        // Written directly instead of through SetState, so no transition runs and the case shows
        // only how TouchHandler reads the state. The 0.2 s before it matter, since a turn needs
        // ground under the character.
        s.gm->state = c.state;
        s.gm->TouchHandler();
        EXPECT_EQ(s.gm->state, c.after) << int(c.state);
        EXPECT_EQ(s.pm->score(), c.score) << int(c.state);
        EXPECT_EQ(s.gm->player->direction, c.turned ? Vector3::Right() : Vector3::Forward()) << int(c.state);
    }
}

TEST(RunGameManager, SinkingBelowTheFogKillsEvenOnTheGround) {
    GameScene s;
    s.gm->PlayeGame();
    s.Seconds(0.3);
    // Rules out a death by falling, so the one below can only come from the fog height.
    ASSERT_TRUE(s.gm->player->isOnGround());
    s.gm->currentFogHeight = 4;  // the character at 1.5 is now more than 2 below it
    s.Frame(2);
    EXPECT_EQ(s.gm->state, eGameState::GAMEOVER);
    EXPECT_FALSE(s.gm->player->isAlive);
}

TEST(RunGameManager, TheFogPlaneFollowsTheCharacterAcrossAndTakesTheThemeColour) {
    GameScene s;
    s.gm->PlayeGame();
    s.Seconds(0.8);
    // After 0.8 s of running the character is much more than 0.2 units from its start, so a plane
    // that stayed behind would fail here. Only x and z follow it; y stays at the fog level, 0 in
    // this run.
    const Vector3 p = s.PlayerPos(), f = s.gm->fogPlane->position();
    EXPECT_NEAR(f.x, p.x, 0.2f);
    EXPECT_NEAR(f.z, p.z, 0.2f);
    EXPECT_NEAR(f.y, 0, 1e-4f);
    auto* r = s.gm->fogPlane->gameObject().GetComponentInChildren<sb::MeshRenderer>();
    const sb::Color want = s.gm->autoMap->maps[0]->_color;
    const sb::Color got = r->material().GetColor("_TintColor");
    EXPECT_NEAR(got.r, want.r, 1e-3f);
    EXPECT_NEAR(got.g, want.g, 1e-3f);
    EXPECT_NEAR(got.b, want.b, 1e-3f);
}

TEST(RunGameManager, ANewRunReturnsToTheMenuViewWithoutTouchingTheTimeScale) {
    GameScene s;
    s.gm->PlayeGame();
    s.Seconds(1.2);
    // Leaves the run in a used condition, with the fog level updated, a switch pending and time
    // slowed, so that the checks below can tell a reset value from one that was never touched.
    s.gm->UpdateFogLaneHeight();
    s.gm->isPrepairChangeMap = true;
    s.world.time().timeScale = 0.5f;
    // These three calls together make a new run, in this order; the checks hold for their joint
    // result and not for one call alone.
    s.gm->Clear();
    s.gm->NewRun();
    s.gm->ResetPlayer();
    EXPECT_EQ(s.gm->state, eGameState::NONE);
    EXPECT_FLOAT_EQ(s.world.time().timeScale, 0.5f);
    EXPECT_FALSE(s.gm->isPrepairChangeMap);
    EXPECT_FLOAT_EQ(s.gm->currentFogHeight, 0);
    EXPECT_TRUE(Near(s.Offset(), s.gm->followOffsetMenu));
    EXPECT_FLOAT_EQ(s.gm->cmTrans->headingBias(), 90);
    s.Seconds(1);
    EXPECT_TRUE(Near(s.PlayerPos(), {0, 1.5f, 0}, 0.05f)) << "physics steps leave the character alone";
    EXPECT_NEAR(s.gm->fogPlane->position().y, 0, 1e-4f);
    // Run is what sets the time scale back to 1, so the slowed time lasts through the menu until
    // the next run starts.
    s.gm->Run();
    EXPECT_FLOAT_EQ(s.world.time().timeScale, 1.0f);
}

// PlayeGame swings to the game view; each theme switch alternates between the two game views,
// counting switches across runs.
TEST(RunGameManager, CameraViewsAlternateAcrossThemeSwitchesAndRuns) {
    GameScene s;
    s.gm->PlayeGame();
    EXPECT_EQ(s.gm->state, eGameState::NORMAL);
    s.Seconds(1.05);
    EXPECT_TRUE(Near(s.Offset(), {-15, 25, -25}));
    EXPECT_NEAR(s.gm->cmTrans->headingBias(), 0, 1e-3f);
    EXPECT_LT(sb::Quaternion::Angle(s.gm->sun->localRotation(), sb::Quaternion::Euler(45, 45, 0)), 0.05f);
    s.gm->ChangeView();
    s.Seconds(1.5);
    // Halfway through the switch x must lie strictly between the two views, which proves that the
    // camera glides and does not jump. The two waits add up to 3.1 s, by when it has arrived.
    const Vector3 mid = s.Offset();
    EXPECT_GT(mid.x, -15);
    EXPECT_LT(mid.x, 15);
    s.Seconds(1.6);
    EXPECT_TRUE(Near(s.Offset(), {15, 25, -25}));
    EXPECT_TRUE(Near(s.gm->currentFollowOffsetGame, {15, 25, -25}));

    // A new run: one switch so far (odd), so the first switch of this run goes back to the
    // view the camera already has after PlayeGame.
    s.gm->Clear();
    s.gm->NewRun();
    s.gm->ResetPlayer();
    s.gm->PlayeGame();
    s.Seconds(1.05);
    EXPECT_TRUE(Near(s.Offset(), {-15, 25, -25}));
    s.gm->ChangeView();
    s.Seconds(3.1);
    // The count survives Clear and NewRun: 1 from the first run plus 1 here. An odd count leads to
    // x = 15 and an even one to x = -15, so this switch ends where the camera already was.
    EXPECT_EQ(s.gm->loopCount, 2);
    EXPECT_TRUE(Near(s.Offset(), {-15, 25, -25}));
}

TEST(RunGameManager, AContinueStandsTheCharacterOnTheTrackUntilATap) {
    GameScene s;
    s.gm->PlayeGame();
    s.Seconds(0.5);
    s.gm->isPrepairChangeMap = true;
    s.gm->player->Die();
    ASSERT_EQ(s.gm->state, eGameState::GAMEOVER);
    s.gm->Continue();
    EXPECT_EQ(s.gm->state, eGameState::TOUCHTOPLAY);
    EXPECT_TRUE(s.gm->playerGO->activeSelf());
    // The track gives a point one unit below the place where the character is put.
    EXPECT_TRUE(Near(s.PlayerPos(), s.gm->autoMap->PositionToputPlayer() + Vector3{0, 1, 0}, 0.01f));
    // DirectionForPlayer is true for forward and false for right. Comparing the two answers keeps
    // the test valid whichever way the track runs at that cube.
    EXPECT_EQ(s.gm->player->direction == Vector3::Forward(), s.gm->autoMap->DirectionForPlayer());
    EXPECT_TRUE(s.gm->isPrepairChangeMap) << "no new run: the pending switch stays";
    // Only x and z are compared later, because the character may still settle in height while it
    // waits for the tap.
    const Vector3 at = s.PlayerPos();
    s.Seconds(0.5);
    EXPECT_NEAR(s.PlayerPos().x, at.x, 1e-3f);
    EXPECT_NEAR(s.PlayerPos().z, at.z, 1e-3f);
    s.gm->TouchHandler();
    EXPECT_EQ(s.gm->state, eGameState::NORMAL);
}

TEST(RunGameManager, APendingThemeSwitchTakesEffectAtTheNextRealLanding) {
    GameScene s;
    runtest::RecordingHaptics haptics;
    runtest::InstallHapticsFor install(haptics);
    s.gm->PlayeGame();
    s.Seconds(0.3);
    s.gm->PrepairChangeMap();
    s.Seconds(0.5);
    EXPECT_TRUE(s.gm->isPrepairChangeMap) << "running on the ground is no landing";
    EXPECT_EQ(haptics.Count(sb::HapticType::MediumImpact), 0);
    // Drop the character onto the track from 2 units up: more than 0.2 s in the air.
    const Vector3 p = s.PlayerPos();
    s.gm->player->Reset({p.x, 3.5f, p.z}, true);
    s.Seconds(1.0);
    // A death plays a medium impact too, so the character must be known to be alive before the
    // single impact below can count as the landing's.
    ASSERT_TRUE(s.gm->player->isAlive);
    EXPECT_FALSE(s.gm->isPrepairChangeMap);
    EXPECT_EQ(s.gm->loopCount, 1);
    EXPECT_EQ(haptics.Count(sb::HapticType::MediumImpact), 1);
}

TEST(RunGameManager, QuitGameAsksThePlatformToQuit) {
    GameScene s;
    s.gm->QuitGame();
    // The request is only a flag on the app, so the test can read it and the process goes on.
    EXPECT_TRUE(s.world.app().quitRequested());
}

}  // namespace
