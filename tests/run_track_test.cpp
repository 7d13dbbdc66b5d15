// The track builder: the straight start, the choice of each placement and its probabilities, the
// theme switch on every 51st placement with its step down, entry poses, obstacles, gems, balloons
// and where a continued character is put back.
#include <gtest/gtest.h>

#include <cmath>

#include "run_fixture.h"

namespace {

using runtest::Near;
using runtest::RunWorld;
using sb::Vector3;

TEST(RunTrack, TheStraightStartIsFifteenCubesOfTheFirstTheme) {
    RunWorld w;
    AutoMap& m = *w.map;
    EXPECT_EQ(m.maxCube, 15);
    EXPECT_FLOAT_EQ(m.groundCubeWidth, 2.0f);
    EXPECT_GE(m.lootCount, 0);
    EXPECT_LT(m.lootCount, 20);
    for (int i = 0; i < 15; ++i) {
        ASSERT_NE(w.Slot(i), nullptr);
        EXPECT_EQ(w.Slot(i)->name(), "Ground0");
        EXPECT_TRUE(Near(w.Slot(i)->transform().position(), {0, 0, 2.0f * static_cast<float>(i)}));
        EXPECT_TRUE(Near(w.Slot(i)->transform().localScale(), Vector3::One()));
    }
    EXPECT_TRUE(Near(m.farestCubePos, {0, 0, 28}));
    EXPECT_EQ(m.currentNearestCube, 0);
    EXPECT_EQ(m.turnCount, 0);
    EXPECT_TRUE(m.isForward);
}

TEST(RunTrack, TheFirstPlacementTurnsRightAndShowsTheTutorialText) {
    RunWorld w;
    w.map->PreUpdateNearestCube();
    EXPECT_FALSE(w.map->isForward);
    EXPECT_EQ(w.map->turnCount, 1);
    EXPECT_TRUE(Near(w.map->farestCubePos, {2, 0, 28}));
    EXPECT_EQ(w.Spawned(w.map->tutText), 1);
    EXPECT_EQ(w.map->currentNearestCube, 1);
    EXPECT_EQ(w.SpawnedObstacles(0), 0) << "score 0: no obstacle";
    // The text stands above the corner cube (the turn is counted before the track moves on) and
    // grows in.
    std::vector<sb::GameObject*> texts;
    for (const auto& p : w.pool->pools())
        if (p->gameObject() == w.map->tutText) p->GetSpawned(texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(Near(texts[0]->transform().position(), {0, 1, 28}));
    EXPECT_TRUE(Near(texts[0]->transform().localScale(), Vector3::Zero()));
    w.Seconds(0.55);
    EXPECT_TRUE(Near(texts[0]->transform().localScale(), {1.5f, 1.5f, 1.5f}));
}

TEST(RunTrack, OnlyTheFirstTwoTurnsOfARunShowTheTutorialText) {
    RunWorld w(1);
    AutoMap& m = *w.map;
    for (int i = 0; i < 200 && m.turnCount < 4; ++i) {
        m.count = 0;
        m.PreUpdateNearestCube();
    }
    ASSERT_GE(m.turnCount, 4);
    EXPECT_EQ(w.Spawned(m.tutText), 2);
    w.gm->Clear();
    m.ResetPositionOfArrCube();
    m.PreUpdateNearestCube();
    EXPECT_EQ(w.Spawned(m.tutText), 1) << "a new run counts its turns from zero";
}

TEST(RunTrack, TheOldestCubeShrinksAfterTwoSecondsAndGoesBackToThePool) {
    RunWorld w;
    sb::GameObject* oldest = w.Slot(0);
    w.map->PreUpdateNearestCube();
    w.Seconds(1.9);
    EXPECT_TRUE(oldest->activeSelf());
    w.Seconds(0.7);
    EXPECT_FALSE(oldest->activeSelf());
    EXPECT_TRUE(Near(oldest->transform().localScale(), Vector3::Zero()));
    EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
}

// Every placement after the first: its direction and obstacle frequencies follow the score.
TEST(RunTrack, PlacementProbabilitiesFollowTheScore) {
    struct Case {
        int score;
        double frObstacle;  // at a turn from forward to right: score / 250
        double rfObstacle;  // at a turn from right to forward: only from 250 on
        double straight;    // on a straight stretch: a tenth of score / 250
    };
    for (const Case c : {Case{0, 0, 0, 0}, Case{125, 0.5, 0, 0.05}, Case{250, 1, 1, 0.1}}) {
        RunWorld w(1);
        w.pm->SetScore(c.score);
        AutoMap& m = *w.map;
        m.turnCount = 3;  // past the first turns: no tutorial, no step down
        int forward = 0, placements = 0, fr = 0, frObs = 0, rf = 0, rfObs = 0, st = 0, stObs = 0;
        for (int i = 0; i < 3000; ++i) {
            const bool wasForward = m.isForward;
            const Vector3 before = m.farestCubePos;
            const int obstaclesBefore = w.SpawnedObstacles(0);
            m.count = 0;  // keep the theme where it is
            m.PreUpdateNearestCube();
            const bool placed = std::fabs(m.farestCubePos.y - before.y) < 1e-4f;
            ASSERT_TRUE(placed) << "no step down without a theme switch";
            const int got = w.SpawnedObstacles(0) - obstaclesBefore;
            ++placements;
            forward += m.isForward ? 1 : 0;
            if (wasForward && !m.isForward)
                ++fr, frObs += got;
            else if (!wasForward && m.isForward)
                ++rf, rfObs += got;
            else
                ++st, stObs += got;
            EXPECT_LE(got, 1);
        }
        EXPECT_NEAR(static_cast<double>(forward) / placements, 0.4, 0.04) << "score " << c.score;
        EXPECT_NEAR(static_cast<double>(frObs) / fr, c.frObstacle, 0.05) << "score " << c.score;
        EXPECT_NEAR(static_cast<double>(rfObs) / rf, c.rfObstacle, 0.05) << "score " << c.score;
        EXPECT_NEAR(static_cast<double>(stObs) / st, c.straight, 0.03) << "score " << c.score;
    }
}

TEST(RunTrack, AnObstacleAtATurnStandsWhereTheTrackWouldHaveGoneOn) {
    RunWorld w(1);
    w.pm->SetScore(250);
    AutoMap& m = *w.map;
    m.turnCount = 3;
    // The next turn from forward to right always gets an obstacle at this score.
    Vector3 corner;
    for (int i = 0; i < 50 && m.isForward; ++i) {
        corner = m.farestCubePos;
        m.PreUpdateNearestCube();
    }
    ASSERT_FALSE(m.isForward);
    ASSERT_GT(w.SpawnedObstacles(0), 0);
    w.Seconds(0.6);
    bool found = false;
    for (const sb::Template* t : w.themes[0]->obstacle)
        for (const auto& p : w.pool->pools())
            if (p->gameObject() == t) {
                std::vector<sb::GameObject*> live;
                p->GetSpawned(live);
                for (sb::GameObject* o : live)
                    if (Near(o->transform().position(), corner + Vector3{0, 1, 2})) {
                        found = true;
                        EXPECT_TRUE(Near(o->transform().localScale(), {1.5f, 1.5f, 1.5f}));
                        EXPECT_NEAR(o->transform().eulerAngles().y, 90.0f, 0.01f);
                    }
            }
    EXPECT_TRUE(found) << "an obstacle on the decoration cube that rose in front of the corner";
}

// The theme counter: on the 51st placement the theme switches; with a score above 10 that very
// placement is the step down, made of the new theme's cube.
TEST(RunTrack, TheFiftyFirstPlacementSwitchesTheThemeAndStepsDown) {
    RunWorld w(3);
    AutoMap& m = *w.map;
    const int loot = m.lootCount;
    for (int i = 0; i < 50; ++i) m.PreUpdateNearestCube();
    // (With a score above 10 while the track has made exactly one turn, every placement steps down.)
    ASSERT_NE(m.turnCount, 1);
    w.pm->SetScore(20);
    EXPECT_EQ(m.currentMap, 0);
    EXPECT_EQ(m.count, 50);
    EXPECT_FALSE(w.gm->isPrepairChangeMap);
    const Vector3 before = m.farestCubePos;
    m.PreUpdateNearestCube();
    EXPECT_EQ(m.currentMap, 1);
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.lootCount, loot + 1);
    EXPECT_TRUE(w.gm->isPrepairChangeMap);
    EXPECT_FALSE(m.isChangeMap) << "the step down was placed";
    const Vector3 step = m.farestCubePos - before;
    EXPECT_NEAR(step.y, -1.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(step.x) + std::fabs(step.z), 7.0f, 1e-4f);
    EXPECT_TRUE(step.x == 0 || step.z == 0);
    EXPECT_EQ(m.isForward, step.z > 0);
    EXPECT_EQ(w.Newest()->name(), "Ground1");
    EXPECT_FLOAT_EQ(w.gm->currentFogHeight, -1.5f);
    w.Seconds(0.6);
    EXPECT_NEAR(w.gm->fogPlane->position().y, -1.5f, 1e-3f);
}

TEST(RunTrack, ALowScoreDelaysTheStepDownEvenIntoTheNextRun) {
    RunWorld w(2);
    AutoMap& m = *w.map;
    w.pm->SetScore(10);
    for (int i = 0; i < 51; ++i) m.PreUpdateNearestCube();
    EXPECT_EQ(m.currentMap, 1);
    EXPECT_TRUE(m.isChangeMap) << "pending while the score is 10 or less";
    for (int i = 0; i < 5; ++i) {
        const float y = m.farestCubePos.y;
        m.PreUpdateNearestCube();
        EXPECT_FLOAT_EQ(m.farestCubePos.y, y);
    }
    // The run ends; a new one starts with the switch still pending.
    w.gm->Clear();
    m.ResetPositionOfArrCube();
    EXPECT_TRUE(m.isChangeMap);
    EXPECT_EQ(m.currentMap, 0);
    m.PreUpdateNearestCube();  // the first placement (turnCount 0) never steps down
    EXPECT_FLOAT_EQ(m.farestCubePos.y, 0);
    w.pm->SetScore(11);
    m.PreUpdateNearestCube();
    EXPECT_FLOAT_EQ(m.farestCubePos.y, -1.5f);
    EXPECT_FALSE(m.isChangeMap);
}

TEST(RunTrack, AfterExactlyOneTurnOfTheTrackAScoreAboveTenStepsDown) {
    for (const int score : {10, 11}) {
        RunWorld w(1);
        w.map->PreUpdateNearestCube();
        ASSERT_EQ(w.map->turnCount, 1);
        w.pm->SetScore(score);
        w.map->PreUpdateNearestCube();
        EXPECT_FLOAT_EQ(w.map->farestCubePos.y, score > 10 ? -1.5f : 0.0f) << "score " << score;
        EXPECT_EQ(w.SpawnedObstacles(0), 0) << "a step down carries no obstacle";
    }
}

TEST(RunTrack, ASingleThemeStillSwitchesEveryFiftyOnePlacements) {
    RunWorld w(1);
    AutoMap& m = *w.map;
    for (int i = 0; i < 10; ++i) m.PreUpdateNearestCube();
    ASSERT_NE(m.turnCount, 1);
    w.pm->SetScore(30);
    for (int round = 1; round <= 2; ++round) {
        for (int i = round == 1 ? 10 : 0; i < 51; ++i) m.PreUpdateNearestCube();
        EXPECT_EQ(m.currentMap, 0);
        EXPECT_TRUE(w.gm->isPrepairChangeMap);
        EXPECT_FLOAT_EQ(w.gm->currentFogHeight, -1.5f * static_cast<float>(round));
        w.gm->isPrepairChangeMap = false;
    }
}

// Entry poses by lootCount mod 8, as the new cube starts out before its tweens run.
TEST(RunTrack, EntryPosesFollowTheLootCount) {
    struct Case {
        int k;
        Vector3 offset;
        bool rotated;   // starts at (0, 180, 90)
        bool scaleSet;  // the pose sets the scale
        Vector3 scale;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, false, true, {0, 0, 0}}, {1, {0, -5, 0}, true, false, {}},  {2, {0, -5, 0}, false, false, {}},
        {3, {5, 0, 0}, false, false, {}},       {4, {0, 0, -2}, false, false, {}}, {5, {-5, 0, 0}, false, false, {}},
        {6, {0, 0, 0}, false, true, {0, 2, 0}}, {7, {0, 5, 0}, false, false, {}},
    };
    for (const Case& c : cases) {
        RunWorld w(1);
        AutoMap& m = *w.map;
        m.lootCount = c.k + 8;  // only the remainder counts
        m.farestCubePos = {10, 0, 40};
        m.UpdateNearestCube();
        sb::Transform& t = w.Newest()->transform();
        EXPECT_TRUE(Near(t.position(), Vector3{10, 0, 40} + c.offset)) << "pose " << c.k;
        const float angle = sb::Quaternion::Angle(t.rotation(), sb::Quaternion::Euler(0, 180, 90));
        if (c.rotated) {
            EXPECT_LT(angle, 0.01f) << "pose " << c.k;
        }
        const Vector3 scale = c.scaleSet ? c.scale : Vector3::One();  // a fresh cube keeps its own scale
        EXPECT_TRUE(Near(t.localScale(), scale)) << "pose " << c.k;
        w.Seconds(0.65);
        EXPECT_TRUE(Near(t.position(), {10, 0, 40})) << "pose " << c.k;
        EXPECT_TRUE(Near(t.localScale(), Vector3::One())) << "pose " << c.k;
        EXPECT_LT(sb::Quaternion::Angle(t.rotation(), sb::Quaternion::Identity()), 0.01f) << "pose " << c.k;
    }
}

TEST(RunTrack, PoseOneTurnsBackTheShortestWayWhileItRises) {
    RunWorld w(1);
    w.map->lootCount = 1;
    w.map->farestCubePos = {0, 0, 40};
    w.map->UpdateNearestCube();
    sb::Transform& t = w.Newest()->transform();
    float last = sb::Quaternion::Angle(t.rotation(), sb::Quaternion::Identity());
    EXPECT_NEAR(last, 180.0f, 0.5f);
    float lastY = t.position().y;
    for (int i = 0; i < 30; ++i) {
        w.Frame();
        EXPECT_GE(t.position().y, lastY - 1e-4f) << "rises towards its place";
        lastY = t.position().y;
    }
    w.Seconds(0.2);
    EXPECT_LT(sb::Quaternion::Angle(t.rotation(), sb::Quaternion::Identity()), 0.01f);
}

TEST(RunTrack, GemsRiseAboveCubesAndGrowIn) {
    RunWorld w(1);
    w.map->AddGem({4, 0, 6});
    ASSERT_EQ(w.Spawned(w.map->gem), 1);
    w.Seconds(1.05);
    std::vector<sb::GameObject*> live;
    for (const auto& p : w.pool->pools())
        if (p->gameObject() == w.map->gem) p->GetSpawned(live);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(Near(live[0]->transform().position(), {4, 1.7f, 6}));
    EXPECT_TRUE(Near(live[0]->transform().localScale(), Vector3::One()));
}

TEST(RunTrack, GemsAppearOnAboutTwoPercentOfPlacements) {
    RunWorld w(1, nullptr, 99);
    w.map->turnCount = 3;
    for (int i = 0; i < 5000; ++i) {
        w.map->count = 0;
        w.map->PreUpdateNearestCube();
    }
    EXPECT_NEAR(w.Spawned(w.map->gem) / 5000.0, 0.02, 0.006);
}

// Where a continued character goes: the fifth-oldest cube, facing the way the track runs there.
TEST(RunTrack, ContinuePositionAndDirectionAcrossAStepDown) {
    struct Case {
        Vector3 b, a;
        bool forward;
    };
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, 12}, true},
        {{0, 0, 10}, {2, 0, 10}, false},
        {{0, 0, 10}, {0, -1.5f, 17}, true},
        {{0, 0, 10}, {7, -1.5f, 10}, false},
    };
    for (const Case& c : cases) {
        RunWorld w(1);
        AutoMap& m = *w.map;
        m.currentNearestCube = 12;
        w.Slot((12 + 4) % 15)->transform().SetPosition(c.b);
        w.Slot((12 + 5) % 15)->transform().SetPosition(c.a);
        EXPECT_TRUE(Near(m.PositionToputPlayer(), c.b));
        EXPECT_EQ(m.DirectionForPlayer(), c.forward) << c.a.x << "," << c.a.y << "," << c.a.z;
    }
}

TEST(RunTrack, BalloonsOnlyFlyOnceTheRunHasAScore) {
    auto noBig = [](int) { return false; };
    {
        RunWorld w(1, noBig);
        w.gm->autoMap = w.map;
        w.map->InitCurrentMap();
        for (const sb::Template* b : w.map->ballons) EXPECT_EQ(w.Spawned(b), 0);
    }
    RunWorld w(1, noBig);
    w.pm->SetScore(3);
    int released = 0;
    for (int i = 0; i < 20; ++i) w.map->PutBaloon();
    for (const sb::Template* b : w.map->ballons) released += w.Spawned(b);
    EXPECT_GT(released, 20) << "each of the three draws releases most of the time";
    w.Seconds(8.1);
    for (const sb::Template* b : w.map->ballons)
        EXPECT_EQ(w.Spawned(b), 0) << "every balloon returns when it has risen";
}

TEST(RunTrack, ABigDecorationGrowsBesideTheNewestCube) {
    RunWorld w(1, [](int) { return true; });
    w.pm->SetScore(3);
    w.map->InitCurrentMap();
    const sb::Template* big = w.themes[0]->bigDecoration;
    ASSERT_EQ(w.Spawned(big), 1);
    for (const sb::Template* b : w.map->ballons) EXPECT_EQ(w.Spawned(b), 0);
    w.Seconds(0.35);
    std::vector<sb::GameObject*> live;
    for (const auto& p : w.pool->pools())
        if (p->gameObject() == big) p->GetSpawned(live);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(Near(live[0]->transform().position(), w.map->farestCubePos + Vector3{-5, -2.5f, 5}));
    EXPECT_TRUE(Near(live[0]->transform().localScale(), {2, 2, 2}));
}

// A cube of the last run whose shrink was still pending must not take a start cube away. After a
// theme switch the ring holds only a few cubes of the first theme, so the new run's start reuses
// the first theme's cubes that were just replaced and are still waiting for their shrink.
TEST(RunTrack, ANewRunKeepsItsStartCubesWhilePendingShrinksOfTheLastRunRunOut) {
    RunWorld w(2);
    w.map->currentMap = 1;
    std::vector<sb::GameObject*> replaced;
    for (int i = 0; i < 5; ++i) {
        replaced.push_back(w.Slot(w.map->currentNearestCube));
        w.map->PreUpdateNearestCube();
    }
    w.gm->Clear();
    w.map->ResetPositionOfArrCube();
    int reused = 0;
    for (int i = 0; i < 15; ++i)
        for (sb::GameObject* r : replaced) reused += w.Slot(i) == r;
    ASSERT_EQ(reused, 5) << "the start must reuse the cubes whose shrink was pending";
    w.Seconds(3);
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(w.Slot(i)->activeInHierarchy()) << "slot " << i;
        EXPECT_TRUE(Near(w.Slot(i)->transform().localScale(), Vector3::One())) << "slot " << i;
    }
}

// Balloons still rising when the run is cleared are already back in the pool; their rise must not
// return them a second time, and a balloon released again rises for its full time.
TEST(RunTrack, BalloonsClearedWhileRisingAreReturnedOnce) {
    RunWorld w(1, [](int) { return false; });
    w.pm->SetScore(3);
    for (int i = 0; i < 5; ++i) w.map->PutBaloon();
    w.Seconds(1);
    w.gm->Clear();
    w.Seconds(8.1);
    EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
    for (const sb::Template* b : w.map->ballons) EXPECT_EQ(w.Spawned(b), 0);

    for (int i = 0; i < 5; ++i) w.map->PutBaloon();
    w.Seconds(1);
    w.gm->Clear();
    for (int i = 0; i < 5; ++i) w.map->PutBaloon();
    int out = 0;
    for (const sb::Template* b : w.map->ballons) out += w.Spawned(b);
    ASSERT_GT(out, 0);
    w.Seconds(4.5);
    int still = 0;
    for (const sb::Template* b : w.map->ballons) still += w.Spawned(b);
    EXPECT_EQ(still, out) << "the first release's rise must not cut the second one short";
    w.Seconds(4);
    for (const sb::Template* b : w.map->ballons) EXPECT_EQ(w.Spawned(b), 0);
    EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
}

TEST(RunTrack, DisablingAnAlreadyReturnedCubeDoesNothing) {
    RunWorld w(1);
    sb::GameObject* cube = w.Slot(3);
    w.pool->Despawn(cube);
    w.log.clear();
    w.map->DisableGameObj(cube);
    EXPECT_TRUE(w.log.empty());
}

}  // namespace

// Obstacles at turns, the cubes under them and gems stay out until the run is cleared unless the
// character leaves them far behind: then they go back to the pool, oldest first, so a long run
// keeps only what lies near the character. One taken by other means (a gem picked up) is passed
// over without a second return.
TEST(RunTrack, KeptObjectsGoBackToThePoolOnceTheCharacterIsFarPastThem) {
    RunWorld w(1);
    Map& theme = *w.themes[0];
    sb::GameObject& runner = w.world.CreateObject("Runner");
    theme.PutObstacle({0, 0, 30}, Vector3::Zero());
    theme.PutObstacle({0, 0, 50}, Vector3::Zero());
    w.map->AddGem({0, 0, 60});
    w.map->AddGem({0, 0, 62});
    w.Seconds(1.05);  // every entry tween has ended
    struct Kept {
        sb::GameObject* object;
        Vector3 at;
    };
    std::vector<Kept> kept;
    for (const auto& p : w.pool->pools()) {
        std::vector<sb::GameObject*> live;
        if (p->gameObject() == theme.groundCube) continue;
        for (sb::GameObject* g : p->GetSpawned(live)) kept.push_back({g, g->transform().position()});
    }
    ASSERT_EQ(kept.size(), 6u) << "two obstacles, their two cubes, two gems";
    const auto out = [&] {
        int n = 0;
        for (const Kept& k : kept) n += k.object->activeInHierarchy() && Near(k.object->transform().position(), k.at);
        return n;
    };
    const auto gemAt = [&](float z) {
        for (const Kept& k : kept)
            if (Near(k.at, {0, 1.7f, z})) return k.object;
        return static_cast<sb::GameObject*>(nullptr);
    };
    ASSERT_NE(gemAt(62), nullptr);
    w.pool->Despawn(gemAt(62));  // picked up
    w.log.clear();

    const struct {
        float runnerZ;
        int out;  // of the five still out at first
    } cases[] = {
        {-14.0f, 5},  // 44 before the first obstacle: all within reach
        {80.0f, 3},   // the first obstacle and its cube are 50 behind; the rest within reach
        {100.0f, 1},  // the second pair too
        {110.5f, 0},  // the gem, and the one already taken is passed over
    };
    for (const auto& c : cases) {
        runner.transform().SetPosition({0, 0, c.runnerZ});
        w.map->UpdateMap(runner.transform());
        EXPECT_EQ(out(), c.out) << "character at z = " << c.runnerZ;
    }
    EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
}
