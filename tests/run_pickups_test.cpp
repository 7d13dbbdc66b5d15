// Gems and the timed objects: collecting by the "Player" tag only, the fragments, the timed
// returns of Decoration and ReuseObject and what cancelling their tweens does, Sound, and the
// themes' obstacle placement that relies on them.
#include <gtest/gtest.h>

#include "content/game_content.h"
#include "run/Decoration.h"
#include "run/Gem.h"
#include "run/HideableObject.h"
#include "run/ReuseObject.h"
#include "run/Sound.h"
#include "run_fixture.h"

namespace {

using runtest::Near;
using runtest::RunWorld;
using sb::GameObject;
using sb::Vector3;
namespace layer = sb::content::layer;

// Spawns gems and timed objects from the pool on real physics and checks when, and by what, they
// are taken back. PickupWorld adds their templates to the run world, and Toucher makes a body that
// meets a gem without moving by itself. Tests step time and then read activeSelf, the pool's
// counts or the log, where "Unknown Despawn Object" marks a return of something the pool did not
// have out.
struct PickupWorld : RunWorld {
    const sb::Template* shard = Make("Shard", [](GameObject& g) {
        g.SetLayer(layer::Effect);
        g.AddComponent<sb::BoxCollider>().SetSize({0.1f, 0.1f, 0.1f});
        g.AddComponent<sb::Rigidbody>();
    });
    // The gem builder keeps a pointer to gemSpec, so gemSpec comes before gem and the whole
    // PickupWorld must not be copied or moved.
    struct GemSpec {
        const sb::Template* shard;
    } gemSpec{shard};
    sb::Template gem{"Gem", [s = &gemSpec](GameObject& g) {
                         g.SetLayer(layer::Pickup);
                         auto& box = g.AddComponent<sb::BoxCollider>();
                         box.SetTrigger(true);
                         box.SetSize({0.9f, 0.9f, 0.9f});
                         g.AddComponent<Gem>().gemParticle = s->shard;
                     }};
    const sb::Template* deco = Make("Deco", [](GameObject& g) {
        g.AddComponent<sb::Rigidbody>().SetUseGravity(false);
        g.AddComponent<Decoration>();
    });
    const sb::Template* reuse = Make("Reuse", [](GameObject& g) { g.AddComponent<ReuseObject>().aliveTime = 1.0f; });

    // Applies the game's own physics setup before a test spawns a body, so the layers used above
    // meet as they do in the game.
    PickupWorld() : RunWorld(1) { sb::content::ConfigurePhysics(world); }

    // A body that touches whatever is at `at`, tagged as given.
    GameObject& Toucher(Vector3 at, const char* tag) {
        GameObject& t = world.CreateObject("Toucher");
        t.SetLayer(layer::Player);
        t.SetTag(tag);
        t.AddComponent<sb::BoxCollider>().SetSize({0.8f, 1, 0.8f});
        // Without gravity the body stays at the given point, so the touch does not depend on a
        // fall.
        t.AddComponent<sb::Rigidbody>().SetUseGravity(false);
        t.transform().SetPosition(at);
        return t;
    }
    int SpawnedOf(const sb::Template* t) const { return Spawned(t); }
};

TEST(RunPickups, OnlyThePlayerCollectsAGem) {
    struct Case {
        const char* tag;
        bool collected;
    };
    for (const Case c : {Case{"Player", true}, Case{"Untagged", false}, Case{"Obstacle", false}}) {
        PickupWorld w;
        runtest::RecordingHaptics haptics;
        runtest::InstallHapticsFor install(haptics);
        GameObject* g = w.pool->Spawn(&w.gem);
        g->transform().SetPosition({20, 1.7f, 20});
        // The gem reaches from y 1.25 to 2.15 and the toucher from 1.0 to 2.0, so they overlap
        // from the start.
        w.Toucher({20, 1.5f, 20}, c.tag);
        // Three frames are 0.05 s, enough for two physics steps of 0.02 s; a single frame may hold
        // none.
        w.Frame(3);
        EXPECT_EQ(w.pm->gem(), c.collected ? 1 : 0) << c.tag;
        EXPECT_EQ(g->activeSelf(), !c.collected) << c.tag;
        EXPECT_EQ(w.SpawnedOf(w.shard), c.collected ? 5 : 0) << c.tag;
        EXPECT_EQ(haptics.Count(sb::HapticType::LightImpact), c.collected ? 1 : 0) << c.tag;
        EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
    }
}

TEST(RunPickups, GemFragmentsFlyOffFromTheGemAtFiveUnitsPerSecond) {
    PickupWorld w;
    GameObject* g = w.pool->Spawn(&w.gem);
    const Vector3 at{20, 1.7f, 20};
    g->transform().SetPosition(at);
    w.Toucher({20, 1.5f, 20}, "Player");
    // Stops at the first frame without the gem, so the fragments are measured near their origin:
    // at 5 units a second each further frame moves them about 0.08. The limit of 10 frames ends
    // the loop if the gem is never collected.
    for (int i = 0; i < 10 && g->activeSelf(); ++i) w.Frame();
    ASSERT_FALSE(g->activeSelf());
    std::vector<GameObject*> shards;
    for (const auto& p : w.pool->pools())
        if (p->gameObject() == w.shard) p->GetSpawned(shards);
    ASSERT_EQ(shards.size(), 5u);
    for (GameObject* s : shards) {
        EXPECT_TRUE(Near(s->transform().localScale(), Vector3::One()));
        EXPECT_LT(Vector3::Distance(s->transform().position(), at), 0.4f);
        const auto* body = s->GetComponent<sb::Rigidbody>();
        // At most one physics step of gravity since the throw.
        EXPECT_NEAR(body->velocity().Length(), 5.0f, 0.3f);
    }
    w.Frame(2);  // the torque acts over the next physics step
    for (GameObject* s : shards)
        EXPECT_GT(s->GetComponent<sb::Rigidbody>()->angularVelocity().Length(), 1.0f) << "the torque spins it";
}

TEST(RunPickups, ADecorationShrinksAwayAfterFiveSecondsFromItsSpawnersScale) {
    PickupWorld w;
    GameObject* d = w.pool->Spawn(w.deco);
    // Scale and velocity are set in a first life in the pool. The scale must survive the return
    // and the new spawn, while the velocity must not.
    d->transform().SetLocalScale({2, 2, 2});
    d->GetComponent<sb::Rigidbody>()->SetVelocity({3, 0, 0});
    w.pool->Despawn(d);
    d = w.pool->Spawn(w.deco);  // reused: its enable handler stops the body
    EXPECT_TRUE(Near(d->GetComponent<sb::Rigidbody>()->velocity(), Vector3::Zero()));
    // The checks fall at 4.95, 5.15 and 5.35 s after the spawn: full size, partly shrunk, and back
    // in the pool.
    w.Seconds(4.95);
    EXPECT_TRUE(d->activeSelf());
    EXPECT_TRUE(Near(d->transform().localScale(), {2, 2, 2}, 0.05f));
    w.Seconds(0.2);
    EXPECT_TRUE(d->activeSelf());
    EXPECT_LT(d->transform().localScale().x, 1.5f) << "shrinking";
    w.Seconds(0.2);
    EXPECT_FALSE(d->activeSelf());
    EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
}

TEST(RunPickups, AReuseObjectStartsInvisibleAndReturnsAfterItsAliveTime) {
    PickupWorld w;
    GameObject* r = w.pool->Spawn(w.reuse);
    EXPECT_TRUE(Near(r->transform().localScale(), Vector3::Zero()));
    // An object of this kind comes out with scale zero, so whoever spawns it has to give it a
    // size. The size set here must still hold just before the aliveTime of 1 s is over.
    r->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    w.Seconds(0.95);
    EXPECT_TRUE(r->activeSelf());
    EXPECT_TRUE(Near(r->transform().localScale(), {0.5f, 0.5f, 0.5f}, 1e-3f));
    w.Seconds(0.4);
    EXPECT_FALSE(r->activeSelf());
}

TEST(RunPickups, CancellingATimedObjectsTweensKeepsItUntilClear) {
    PickupWorld w;
    GameObject* d = w.pool->Spawn(w.deco);
    // The timed return is itself a tween on the transform, so killing the transform's tweens
    // cancels it as well. The object then outlasts its 5 s and waits for Clear.
    w.world.tweens().Kill(&d->transform());
    w.Seconds(6);
    EXPECT_TRUE(d->activeSelf());
    w.gm->Clear();
    EXPECT_FALSE(d->activeSelf());
}

TEST(RunPickups, ATimedObjectReturnedByClearIsNotReturnedTwice) {
    PickupWorld w;
    GameObject* d = w.pool->Spawn(w.deco);
    w.gm->Clear();
    // 5.5 s outlasts the decoration's normal life, so a timer that survived Clear would fire in
    // this span and leave its line in the log.
    w.Seconds(5.5);
    EXPECT_FALSE(d->activeSelf());
    EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
}

TEST(RunPickups, ATimedObjectOutsideThePoolReportsItsReturn) {
    PickupWorld w;
    // Made by the world and never handed out by the pool, so its timed return meets an unknown
    // object. This also shows that the log line the other tests expect to be absent does appear
    // when it should.
    GameObject& loose = w.world.CreateObject("Loose");
    loose.AddComponent<Decoration>();
    w.Seconds(5.4);
    EXPECT_TRUE(w.Logged("Unknown Despawn Object"));
}

// The themes' two obstacle placements: at a turn the tweens are cancelled (the timed return with
// them), beside a straight stretch they are not.
TEST(RunPickups, TurnObstaclesStayAndSpurObstaclesReturn) {
    PickupWorld w;
    Map& theme = *w.themes[0];
    // Obstacle and cube both use the decoration template, which goes back by itself after about 5
    // s. A count that is still 2 after that time can only mean that the placement cancelled the
    // timers.
    theme.obstacle = {w.deco};
    theme.groundCubeDecoration = w.deco;
    theme.PutObstacle({0, 0, 40}, {0, 90, 0});
    EXPECT_EQ(w.SpawnedOf(w.deco), 2);
    w.Seconds(0.55);
    std::vector<GameObject*> live;
    for (const auto& p : w.pool->pools())
        if (p->gameObject() == w.deco) p->GetSpawned(live);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_TRUE(Near(live[0]->transform().position(), {0, 1, 40}));
    EXPECT_TRUE(Near(live[0]->transform().localScale(), {1.5f, 1.5f, 1.5f}));
    EXPECT_TRUE(Near(live[1]->transform().position(), {0, 0, 40}));
    w.Seconds(5.5);
    EXPECT_EQ(w.SpawnedOf(w.deco), 2) << "cancelled returns: they stay";

    theme.PutObstacleByWay({10, 0, 10}, {0, 0, 0}, {2, 0, 0});
    // The two turn objects are still out, and the spur adds three: one obstacle and two cubes.
    EXPECT_EQ(w.SpawnedOf(w.deco), 5);
    w.Seconds(0.55);
    live.clear();
    for (const auto& p : w.pool->pools())
        if (p->gameObject() == w.deco) p->GetSpawned(live);
    // The spur: two cubes side by side next to the track cube, the obstacle on the outer one.
    const float side = live[2]->transform().position().x > 10 ? 1.0f : -1.0f;
    // Entries 0 and 1 belong to the turn, so the spur starts at 2. With side 1 the cubes are at x
    // = 12 and 14 and the obstacle stands at 14, one unit higher; with side -1 they are at 8 and
    // 6. Either side is accepted.
    EXPECT_TRUE(Near(live[2]->transform().position(), {10 + 4 * side, 1, 10}));
    EXPECT_TRUE(Near(live[3]->transform().position(), {10 + 2 * side, 0, 10}));
    EXPECT_TRUE(Near(live[4]->transform().position(), {10 + 4 * side, 0, 10}));
    // Together with the 0.55 s above this is 5.55 s after the placement, past the life of a
    // decoration whose timer still runs.
    w.Seconds(5.0);
    EXPECT_EQ(w.SpawnedOf(w.deco), 2) << "the spur returned by itself";
}

TEST(RunPickups, ASoundReturnsOnceItsClipHasPlayed) {
    PickupWorld w;
    // A silent clip of 0.1 s; only its length matters. The checks at 0.05 and 0.2 s lie on either
    // side of its end.
    auto clip = sb::AudioClip::Synthesize("blip", 0.1f, 8000, 1, [](double, int) { return 0.0; });
    struct Spec {
        sb::AudioClipPtr clip;
    } spec{clip};
    sb::Template sound{"Sound", [s = &spec](GameObject& g) {
                           auto& src = g.AddComponent<sb::AudioSource>();
                           src.SetClip(s->clip);
                           src.SetPlayOnEnable(true);
                           g.AddComponent<Sound>();
                       }};
    GameObject* go = w.pool->Spawn(&sound);
    w.Seconds(0.05);
    EXPECT_TRUE(go->activeSelf());
    w.Seconds(0.15);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(w.Logged("Unknown Despawn Object"));
}

TEST(RunPickups, AHideableObjectSwitchesItselfOff) {
    PickupWorld w;
    GameObject& go = w.world.CreateObject("Hint");
    go.AddComponent<HideableObject>().Hide();
    EXPECT_FALSE(go.activeSelf());
}

}  // namespace
