// The player controller on real physics: running, the ground test, turning and scoring, landings
// after a step down, short hops, trail cubes, the deaths, and the haptic rule it goes through.
#include <gtest/gtest.h>

#include <cmath>

#include "content/game_content.h"
#include "platform/prefs.h"
#include "run/Player.h"
#include "run_fixture.h"

namespace {

using runtest::Near;
using sb::GameObject;
using sb::Vector3;
namespace layer = sb::content::layer;

// Counts its first-move hook and lets the test hand it contacts.
class TestPlayer : public Player {
public:
    // Goes up once per life: the hook does not fire again while isStarted is set, and Die is what
    // clears that.
    int starts = 0;
    void OnStartToRunAction() override { ++starts; }
    using Player::OnContact;
};

// Moves the character every physics step, as the run controller does while a run is on.
struct Driver : sb::Component {
    // Null until Start sets it, so the driver does nothing while a test is still laying its cubes.
    Player* player = nullptr;
    // Counts physics steps of 0.02 s since Start, also after a death, so tests can turn a
    // difference into seconds.
    int steps = 0;
    std::vector<int> landings;  // steps at which Move reported a landing
    std::vector<int> trailAtLanding;
    const sb::Template* trail = nullptr;
    runtest::RunWorld* w = nullptr;
    void OnPhysicsStep() override {
        if (!player) return;
        // Counted before and after Move, so the difference is what this one step spawned. Entry i
        // of trailAtLanding belongs to entry i of landings.
        const int before = w->Spawned(trail);
        if (player->Move()) {
            landings.push_back(steps);
            trailAtLanding.push_back(w->Spawned(trail) - before);
        }
        ++steps;
    }
};

struct PlayerWorld : runtest::RunWorld {
    const sb::Template* trail = Make("Trail");
    const sb::Template* landing = Make("Landing", [](GameObject& g) {
        g.SetLayer(layer::Effect);
        g.AddComponent<sb::BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
        g.AddComponent<sb::Rigidbody>();
    });
    const sb::Template* death = Make("Death", [](GameObject& g) {
        g.SetLayer(layer::Effect);
        g.AddComponent<sb::BoxCollider>().SetSize({0.3f, 0.3f, 0.3f});
        g.AddComponent<sb::Rigidbody>();
    });
    // Gathers the three templates so that the builder can capture one address. It has to follow
    // them and precede character, and the world must not be moved while the builder is in use.
    struct Parts {
        const sb::Template *trail, *landing, *death;
    } parts{trail, landing, death};
    sb::Template character{"Runner", [p = &parts](GameObject& g) {
                               g.SetLayer(layer::Player);
                               g.SetTag("Player");
                               g.AddComponent<sb::BoxCollider>().SetSize({0.8f, 1, 0.8f});
                               g.AddComponent<sb::Rigidbody>();
                               GameObject& model = g.world().CreateObject("child", &g.transform());
                               auto& r = model.AddComponent<sb::MeshRenderer>();
                               (void)r;
                               auto& pl = g.AddComponent<TestPlayer>();
                               // The ground test looks at the Ground layer alone, so the fragments
                               // on the Effect layer and the character's own collider do not count
                               // as ground.
                               pl.layerMask = sb::LayerBit(layer::Ground);
                               pl.child = &model.transform();
                               pl.cubeOnMoving = p->trail;
                               pl.cubeOnLanding = p->landing;
                               pl.cubeOnDie = p->death;
                           }};
    TestPlayer* player = nullptr;
    Driver* driver = nullptr;

    PlayerWorld() : RunWorld(1) {
        sb::content::ConfigurePhysics(world);
        gm->Clear();  // the builder's start track goes; each test lays its own cubes
        GameObject& go = world.Instantiate(character);
        player = go.GetComponent<TestPlayer>();
        driver = &world.CreateObject("Driver").AddComponent<Driver>();
        driver->trail = trail;
        driver->w = this;
        Frame();  // first-active hooks of the character
    }
    // A row of ground cubes along +z from z0 at height y.
    void Row(float z0, int n, float y = 0, float x = 0) {
        for (int i = 0; i < n; ++i) {
            GameObject& c = world.CreateObject("Cube");
            // Puts the cube on kGround, which has to be the same layer as the one in the
            // character's layerMask, or no ground would be found.
            runtest::GroundCube(c);
            // Cubes are 2 long and 2 apart, so they join without gaps. A row covers z0 - 1 to z0 +
            // 2n - 1: five cubes from 0 end at z = 9.
            c.transform().SetPosition({x, y, z0 + 2.0f * static_cast<float>(i)});
        }
    }
    // From here on Move runs in each physics step. The default height 1.5 is where the character
    // stands on cubes at y 0: their top is at 1 and half its collider adds 0.5.
    void Start(Vector3 at = {0, 1.5f, 0}, bool forward = true) {
        player->Reset(at, forward);
        driver->player = player;
    }
};

TEST(RunPlayer, ResetPlacesTheCharacterAndFacesItsModel) {
    for (const bool forward : {true, false}) {
        PlayerWorld w;
        w.player->transform().SetLocalScale({2, 2, 2});
        w.player->isStarted = true;
        w.player->Reset({1, 2, 3}, forward);
        EXPECT_TRUE(Near(w.player->transform().position(), {1, 2, 3}));
        EXPECT_TRUE(Near(w.player->transform().localScale(), Vector3::One()));
        EXPECT_EQ(w.player->direction, forward ? Vector3::Forward() : Vector3::Right());
        EXPECT_NEAR(w.player->child->localEulerAngles().y, forward ? 0.0f : 90.0f, 1e-3f);
        EXPECT_TRUE(w.player->isAlive);
        // Reset clears the stored ground result; it becomes true again only after a ground test
        // has found a cube.
        EXPECT_FALSE(w.player->isOnGround());
        EXPECT_TRUE(w.player->isStarted) << "only Die clears it";
        const auto c = w.player->GetComponent<sb::Rigidbody>()->constraints();
        using C = sb::RigidbodyConstraints;
        // Physics may move the body along y alone, which lets it fall into gaps. Its way along x
        // and z comes from Move, and contacts cannot push or tip it.
        EXPECT_TRUE(sb::HasConstraints(c, C::FreezePositionX | C::FreezePositionZ | C::FreezeRotation));
        EXPECT_FALSE(sb::HasConstraints(c, C::FreezePositionY));
    }
}

TEST(RunPlayer, RunsAtEightUnitsASecondAndTurnsOnlyOnTheGround) {
    PlayerWorld w;
    w.Row(0, 10);
    w.Start();
    w.Seconds(0.5);
    // 8 units a second for 0.5 s make 4 units; the tolerance is a little more than one physics
    // step of 0.16.
    EXPECT_NEAR(w.player->transform().position().z, 4.0f, 0.2f);
    EXPECT_NEAR(w.player->transform().position().y, 1.5f, 0.05f) << "stands on the cubes";
    ASSERT_TRUE(w.player->isOnGround());
    EXPECT_EQ(w.player->starts, 1);

    w.player->ChangeDirection();
    EXPECT_EQ(w.player->direction, Vector3::Right());
    EXPECT_EQ(w.pm->score(), 1);
    w.Seconds(0.1);
    const float midTurn = w.player->child->eulerAngles().y;
    EXPECT_GT(midTurn, 20.0f) << "turning over 0.2 s";
    EXPECT_LT(midTurn, 89.0f) << "turning over 0.2 s";
    ASSERT_TRUE(w.player->isOnGround());
    // This tap comes while the model is still turning. The direction flips at once and the new
    // turn must replace the old one, so that the model ends at 0 and not at 90.
    w.player->ChangeDirection();
    EXPECT_EQ(w.player->direction, Vector3::Forward());
    EXPECT_EQ(w.pm->score(), 2);
    w.Seconds(0.3);
    // Brings the angle into a range around zero, so that one just below 360 passes as well: 359.8
    // becomes -0.2.
    EXPECT_NEAR(std::fmod(w.player->child->eulerAngles().y + 180.0f, 360.0f) - 180.0f, 0.0f, 0.5f);

    w.player->flashTurn = true;
    w.player->ChangeDirection();
    EXPECT_NEAR(w.player->child->localEulerAngles().y, 90.0f, 1e-3f) << "a flash turn snaps";

    // In the air a tap neither turns nor scores.
    w.player->Reset({50, 6, 50}, true);
    w.Frame();
    ASSERT_FALSE(w.player->isOnGround());
    w.player->ChangeDirection();
    EXPECT_EQ(w.player->direction, Vector3::Forward());
    // The two taps and the flash turn scored, the tap in the air did not.
    EXPECT_EQ(w.pm->score(), 3);
}

TEST(RunPlayer, TheGroundTestReachesHalfAUnitPastTheCubesEdge) {
    PlayerWorld w;
    w.Row(0, 1);  // one cube: z from -1 to 1
    struct Case {
        float z;
        bool ground;
    };
    for (const Case c : {Case{0, true}, Case{1.4f, true}, Case{1.6f, false}, Case{-1.45f, true}}) {
        // No frame runs between the move and the test, so IsOnGround has to cast its rays from the
        // new position. At z = 1.4 the cube's edge at 1 is within the half unit of reach, at 1.6
        // it is not, and -1.45 tries the other end.
        w.player->transform().SetPosition({0, 1.5f, c.z});
        EXPECT_EQ(w.player->IsOnGround(), c.ground) << "z " << c.z;
    }
    // Raised by 0.65, more than the ray length, the character finds no ground whether the rays
    // start at its feet or higher.
    w.player->transform().SetPosition({0, 1.5f + 0.65f, 0});
    EXPECT_FALSE(w.player->IsOnGround()) << "rays are 0.6 long";
}

TEST(RunPlayer, CrossesAStepDownByFallingAndLandsOnce) {
    PlayerWorld w;
    w.Row(0, 5);          // up to z = 9
    w.Row(15, 6, -1.5f);  // 5 further on and 1.5 lower, as the track steps down
    w.Start();
    // 2.6 s are about 20.8 units, which ends on the lower row from z = 14 to 25. Its top is at
    // -0.5, so the character stands there at height 0.
    w.Seconds(2.6);
    ASSERT_TRUE(w.player->isAlive);
    EXPECT_NEAR(w.player->transform().position().y, 0.0f, 0.05f) << "runs on the lower cubes";
    ASSERT_EQ(w.driver->landings.size(), 1u);
    EXPECT_EQ(w.Spawned(w.landing), 5) << "one landing burst";
    EXPECT_EQ(w.driver->trailAtLanding[0], 1) << "distance ran on in the air: a trail cube in the landing step";
}

TEST(RunPlayer, AShortHopIsNoLanding) {
    PlayerWorld w;
    w.Row(0, 5);      // up to z = 9
    w.Row(11.2f, 5);  // a gap of 1.2
    w.Start();
    // The ground test reaches half a unit past either edge, so only about 0.2 of the 1.2 units
    // count as air. That takes 0.025 s, far less than the 0.2 s of air time a landing needs.
    w.Seconds(2.2);
    ASSERT_TRUE(w.player->isAlive);
    EXPECT_TRUE(w.driver->landings.empty());
    EXPECT_EQ(w.Spawned(w.landing), 0);
}

TEST(RunPlayer, TrailCubesFollowTheDistanceRunOnTheGround) {
    PlayerWorld w;
    w.Row(0, 10);
    w.Start();
    w.Seconds(1.0);  // 8 units: a cube every six steps of 0.16 (more than 0.8)
    // Six steps make 0.96 units, and 8 / 0.96 is about 8.3, hence 8 cubes give or take one.
    EXPECT_NEAR(w.Spawned(w.trail), 8, 1);
}

TEST(RunPlayer, LeavingTheTrackKillsInTheAirAfterOneAndAHalfSeconds) {
    PlayerWorld w;
    runtest::RecordingHaptics haptics;
    runtest::InstallHapticsFor install(haptics);
    w.Row(0, 2);  // up to z = 3
    w.Start();
    int leftAt = -1;
    // The limit of 240 frames, or 4 s, ends the loop if the character never dies. About 0.44 s of
    // running to z = 3.5, where the ground test fails, and 1.5 s of air fit well inside it.
    for (int f = 0; f < 240 && w.player->isAlive; ++f) {
        w.Frame();
        if (leftAt < 0 && !w.player->isOnGround()) leftAt = w.driver->steps;
    }
    ASSERT_FALSE(w.player->isAlive);
    EXPECT_FALSE(w.player->gameObject().activeSelf());
    EXPECT_FALSE(w.player->isStarted);
    // Physics steps turned into seconds: 75 steps of 0.02 s are the expected 1.5 s.
    const float air = static_cast<float>(w.driver->steps - leftAt) * 0.02f;
    EXPECT_NEAR(air, 1.5f, 0.05f);
    EXPECT_EQ(w.Spawned(w.death), 5);
    EXPECT_EQ(haptics.Count(sb::HapticType::MediumImpact), 1);
    EXPECT_TRUE(w.driver->landings.empty());

    // Put back on the track after that air death: the new life starts on the ground with no
    // air time left over, so its first steps are no landing.
    w.player->Reset({0, 1.5f, 0}, true);
    w.Seconds(0.2);
    ASSERT_TRUE(w.player->isAlive);
    EXPECT_TRUE(w.player->isOnGround());
    EXPECT_TRUE(w.driver->landings.empty());
    EXPECT_EQ(w.Spawned(w.landing), 0);
}

TEST(RunPlayer, AnObstacleKillsOnTouchAndShakesButNotOnceDead) {
    PlayerWorld w;
    w.Row(0, 6);
    GameObject& ob = w.world.CreateObject("Rock");
    ob.SetLayer(layer::Obstacle);
    ob.SetTag("Obstacle");
    // Scaled by 1.5, the box stands on the cube from y 1 to 2.5 and begins at z = 5.4. The
    // character reaches 0.4 ahead of its centre, so it touches at about z = 5, after some 0.63 s
    // of the 1 s run. Without contact response the touch is reported but does not push.
    auto& box = ob.AddComponent<sb::BoxCollider>();
    box.SetContactResponse(false);
    box.SetCenter({0, 0.5f, 0});
    box.SetSize({0.8f, 1, 0.8f});
    ob.transform().SetPosition({0, 1, 6});
    ob.transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    w.Start();
    w.Seconds(1.0);
    ASSERT_FALSE(w.player->isAlive);
    EXPECT_LT(w.player->transform().position().z, 6.0f);
    EXPECT_EQ(w.Spawned(w.death), 5);
    EXPECT_TRUE(w.world.tweens().IsTweening(&ob.transform())) << "the obstacle shakes";

    // Hands in the same contact once more after the death. A dead character must ignore it, or a
    // second burst of five fragments would appear.
    sb::Contact again;
    again.gameObject = &ob;
    w.player->OnContact(again);
    EXPECT_EQ(w.Spawned(w.death), 5) << "no second death";
}

TEST(RunPlayer, OtherTagsDoNotKill) {
    PlayerWorld w;
    w.Row(0, 2);
    w.Start();
    w.Frame();
    // The cubes under the character are not tagged as obstacles either, so a rule that killed on
    // every contact would end a run as soon as it stood.
    GameObject& thing = w.world.CreateObject("Thing");
    sb::Contact c;
    c.gameObject = &thing;
    w.player->OnContact(c);
    EXPECT_TRUE(w.player->isAlive);
}

TEST(RunPlayer, HapticsFollowTheVibrateSetting) {
    struct Case {
        int vibrate;  // -1: never stored
        bool felt;
    };
    // Only a stored 0 switches the haptics off. A missing value, 1 and any other number such as 2
    // leave them on.
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{0, false}, Case{2, true}}) {
        PlayerWorld w;
        runtest::RecordingHaptics haptics;
        runtest::InstallHapticsFor install(haptics);
        if (c.vibrate >= 0) w.world.prefs().SetInt("Vibrate", c.vibrate);
        w.Row(0, 5);
        w.Start();
        // Gives the character time to be found on the ground, since a turn in the air would be
        // ignored and play nothing. The turn plays the light impact and the death the medium one,
        // so both go through the setting.
        w.Seconds(0.2);
        w.player->ChangeDirection();
        EXPECT_EQ(haptics.Count(sb::HapticType::LightImpact), c.felt ? 1 : 0) << "Vibrate " << c.vibrate;
        w.player->Die();
        EXPECT_EQ(haptics.Count(sb::HapticType::MediumImpact), c.felt ? 1 : 0) << "Vibrate " << c.vibrate;
    }
}

TEST(RunPlayer, ANewLifeStartsRunningAgain) {
    PlayerWorld w;
    w.Row(0, 6);
    w.Start();
    w.Seconds(0.1);
    w.player->Die();
    // Reset is enough to start over: it brings back the character that Die switched off, and the
    // driver has kept its pointer. As Die cleared isStarted, the first move of this life calls the
    // hook again.
    w.player->Reset({0, 1.5f, 0}, true);
    w.Seconds(0.1);
    EXPECT_EQ(w.player->starts, 2);
    EXPECT_TRUE(w.player->isAlive);
}

TEST(RunPlayer, LockAndUnlockMaterialsReachEveryRendererAlsoInactiveOnes) {
    PlayerWorld w;
    // SetUnLockMaterial takes both materials from the run controller, so they have to be there
    // before the first call.
    w.gm->lockMaterial = std::make_shared<sb::Material>("Lock");
    w.gm->unlockMaterial = std::make_shared<sb::Material>("Unlock");
    GameObject& extra = w.world.CreateObject("hat", &w.player->transform());
    auto& hat = extra.AddComponent<sb::MeshRenderer>();
    // Switched off before the calls, so a search that skips inactive objects would miss this
    // renderer and leave its old material on.
    extra.SetActive(false);
    w.player->SetUnLockMaterial(false);
    EXPECT_EQ(hat.sharedMaterial(), w.gm->lockMaterial);
    EXPECT_EQ(w.player->child->gameObject().GetComponent<sb::MeshRenderer>()->sharedMaterial(), w.gm->lockMaterial);
    w.player->SetUnLockMaterial(true);
    EXPECT_EQ(hat.sharedMaterial(), w.gm->unlockMaterial);
}

TEST(RunPlayer, StoreDisplayFreezesTheBody) {
    PlayerWorld w;
    w.player->OnStoreDisplay();
    // Unlike after Reset, y is frozen too, so a character on display does not fall although there
    // is no ground under it.
    EXPECT_EQ(w.player->GetComponent<sb::Rigidbody>()->constraints(), sb::RigidbodyConstraints::FreezeAll);
}

}  // namespace
