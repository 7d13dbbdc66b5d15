// The object pool and the singleton access.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "run/GPoolManager.h"

namespace {

using sb::GameObject;
using sb::World;

// Counts its enable and disable calls, and notes the parent at the moment of enabling, which can
// no longer be seen once Spawn has returned.
struct Hooks : sb::Component {
    int enabled = 0, disabled = 0;
    bool parentedOnEnable = false;
    void OnEnabled() override {
        ++enabled;
        parentedOnEnable = transform().parent() != nullptr;
    }
    void OnDisabled() override { ++disabled; }
};

// A world holding one pool, with each log line collected in order. Several tests end by checking
// that the list is empty, so an unexpected message from the pool fails them too.
struct PoolTest : ::testing::Test {
    std::vector<std::string> lines;
    World world;
    GPoolManager* pool = nullptr;
    // The height of 5 makes the template's position distinguishable from the origin. The gem has
    // no hooks and serves as the second template.
    sb::Template cube{"Cube", [](GameObject& g) { g.AddComponent<Hooks>(); }, {0, 5, 0}};
    sb::Template gem{"Gem", [](GameObject&) {}};

    PoolTest() {
        sb::Log::SetQuiet(true);
        sb::Log::SetSink([this](sb::Log::Level, std::string_view l) { lines.emplace_back(l); });
        world.CreateObject("Pool").AddComponent<GPoolManager>();
        // The singleton only finds an existing component, so the pool object has to be created
        // first.
        pool = GPoolManager::instance();
    }
    ~PoolTest() override {
        // The sink writes into this fixture's list, so it is removed before the members are
        // destroyed.
        sb::Log::SetSink(nullptr);
        sb::Log::SetQuiet(false);
    }
};

TEST_F(PoolTest, SpawnHandsOutActiveUnparentedInstancesAndReusesTheLastReturnedFirst) {
    ASSERT_NE(pool, nullptr);
    GameObject* a = pool->Spawn(&cube);
    GameObject* b = pool->Spawn(&cube);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(a->transform().position(), (sb::Vector3{0, 5, 0})) << "created at the template's position";

    a->transform().SetPosition({7, 1, 2});
    // b goes back before a, so a lies on top of the free stack and must be the next one out,
    // followed by b.
    pool->Despawn(b);
    pool->Despawn(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform().parent(), &pool->transform());
    EXPECT_EQ(a->transform().position(), (sb::Vector3{7, 1, 2})) << "world position kept under the pool";

    Hooks* h = a->GetComponent<Hooks>();
    EXPECT_EQ(pool->Spawn(&cube), a) << "last in, first out";
    EXPECT_TRUE(h->parentedOnEnable) << "enable handlers run while it still hangs under the pool";
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(a->transform().position(), (sb::Vector3{7, 1, 2})) << "a reused instance keeps its last state";
    EXPECT_EQ(pool->Spawn(&cube), b);
    // One template keeps one pool, however many of its instances are in use.
    EXPECT_EQ(pool->pools().size(), 1u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PoolTest, ErrorLines) {
    struct Case {
        const char* what;
        std::function<void(PoolTest&)> act;
        const char* line;
    };
    // The cases share one fixture and run in order. The gem is never spawned in any of them, so
    // its template stays unknown, and the cube's pool first appears in the last case.
    const Case cases[] = {
        {"spawn none", [](PoolTest& t) { EXPECT_EQ(t.pool->Spawn(nullptr), nullptr); },
         "Error Unable Spawn null Object"},
        {"despawn none", [](PoolTest& t) { t.pool->Despawn(nullptr); }, "Error Unable Despawn null Object"},
        {"despawn all none", [](PoolTest& t) { t.pool->DespawnAll(nullptr); }, "Error Unable Despawn null Object"},
        {"despawn a stranger", [](PoolTest& t) { t.pool->Despawn(&t.world.CreateObject("X")); },
         "Unknown Despawn Object"},
        {"despawn all of an unknown template", [](PoolTest& t) { t.pool->DespawnAll(&t.gem); },
         "Unknown Despawn Object"},
        {"despawn twice",
         [](PoolTest& t) {
             GameObject* g = t.pool->Spawn(&t.cube);
             t.pool->Despawn(g);
             // Drops whatever was logged so far, so the line compared afterwards can only come
             // from the second return.
             t.lines.clear();
             t.pool->Despawn(g);
             // A second entry in the free list would let two later spawns hand the same object to
             // two callers.
             EXPECT_EQ(t.pool->pools()[0]->freeCount(), 1u) << "the second return changes nothing";
         },
         "Unknown Despawn Object"},
    };
    for (const Case& c : cases) {
        lines.clear();
        c.act(*this);
        // The whole list is compared, so each misuse must log exactly one line, not merely include
        // the expected one.
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.what;
    }
}

TEST_F(PoolTest, BulkReturns) {
    pool->DespawnEverything();  // no pools: nothing, silently
    std::vector<GameObject*> cubes, gems;
    for (int i = 0; i < 3; ++i) cubes.push_back(pool->Spawn(&cube));
    for (int i = 0; i < 2; ++i) gems.push_back(pool->Spawn(&gem));
    // Returns the instances of one template and leaves those of the others in play.
    pool->DespawnAll(&gem);
    for (GameObject* g : gems) EXPECT_FALSE(g->activeSelf());
    for (GameObject* c : cubes) EXPECT_TRUE(c->activeSelf());
    pool->DespawnEverything();
    for (GameObject* c : cubes) EXPECT_FALSE(c->activeSelf());
    pool->DespawnEverything();  // empty pools: nothing, silently
    EXPECT_TRUE(lines.empty());
    // Still 1 after the later bulk return: instances already parked are not disabled again.
    EXPECT_EQ(cubes[0]->GetComponent<Hooks>()->disabled, 1);
    // Returned in hand-out order, so the last handed out comes back first.
    EXPECT_EQ(pool->Spawn(&cube), cubes[2]);
}

TEST_F(PoolTest, AnInstanceDestroyedBehindThePoolsBackLeadsToASecondPool) {
    GameObject* a = pool->Spawn(&cube);
    pool->Despawn(a);
    // Destroyed while parked, so the pool's free list still refers to it when the next spawn
    // comes.
    world.Destroy(a);
    GameObject* b = pool->Spawn(&cube);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->alive());
    // The first pool came up with the dead instance and could not serve the request, so b was made
    // in a new pool for the same template.
    ASSERT_EQ(pool->pools().size(), 2u);
    EXPECT_EQ(pool->pools()[0]->spawnedCount(), 0u) << "the dead instance is not recorded as handed out";
    pool->Despawn(b);
    // b is back in the second pool, but the search starts at the first, whose free list is now
    // empty and which therefore makes c. That leaves one handed out in the first pool and b still
    // free in the second.
    GameObject* c = pool->Spawn(&cube);
    EXPECT_NE(c, b) << "the first pool is still walked first and makes a new copy";
    EXPECT_EQ(pool->pools()[0]->spawnedCount(), 1u);
    EXPECT_EQ(pool->pools()[1]->freeCount(), 1u);
    pool->DespawnEverything();
    EXPECT_TRUE(lines.empty());
}

TEST_F(PoolTest, SteadyStateCreatesNoObjects) {
    // Each spawn is returned before the next, so these ten rounds need just one instance.
    for (int i = 0; i < 10; ++i) pool->Despawn(pool->Spawn(&cube));
    const std::size_t objects = world.activeScene().objectCount();
    // Two are out at once here: the first round makes the missing second instance and the other 99
    // reuse the pair.
    for (int i = 0; i < 100; ++i) {
        GameObject* a = pool->Spawn(&cube);
        GameObject* b = pool->Spawn(&cube);
        pool->Despawn(a);
        pool->Despawn(b);
    }
    EXPECT_EQ(world.activeScene().objectCount(), objects + 1);  // one more for the pair's second member
}

TEST_F(PoolTest, WarmUpMakesParkedInstancesAheadAndPlayMakesNoneUntilTheyRunOut) {
    // The null entry is skipped, and the second cube entry adds nothing to the 3 already asked
    // for, so the total is 3 + 2 = 5 rather than 6.
    pool->preload = {{&cube, 3}, {&gem, 2}, {nullptr, 4}, {&cube, 1}};
    EXPECT_EQ(pool->WarmUp(0), 5u) << "nothing made without a budget; all still to make";
    // The argument limits how many are made in this call and the result is how many remain: 5 - 4
    // = 1, which the next call finishes.
    EXPECT_EQ(pool->WarmUp(4), 1u) << "slice by slice";
    EXPECT_EQ(pool->WarmUp(100), 0u);
    EXPECT_EQ(pool->WarmUp(100), 0u) << "a second warm-up makes nothing more";
    EXPECT_EQ(pool->instanceCount(), 5u);
    EXPECT_TRUE(pool->pools().empty()) << "pools join the list when play first asks for their template";
    const std::size_t objects = world.activeScene().objectCount();

    // Play takes the gem first: its pool comes first, as it would without a warm-up.
    GameObject* g = pool->Spawn(&gem);
    ASSERT_EQ(pool->pools().size(), 1u);
    EXPECT_EQ(pool->pools()[0]->gameObject(), &gem);
    // Still 2 with one gem handed out: this counts what was made ahead, not what is left.
    EXPECT_EQ(pool->pools()[0]->preloadedCount(), 2u);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->activeInHierarchy());
    EXPECT_EQ(g->transform().parent(), nullptr);

    const GameObject* const cubes[3] = {pool->Spawn(&cube), pool->Spawn(&cube), pool->Spawn(&cube)};
    // The three cubes come out of the warm-up, so the scene gains no object.
    EXPECT_EQ(world.activeScene().objectCount(), objects) << "the warmed instances are handed out";
    EXPECT_EQ(pool->madeInPlay(), 0u);
    const Hooks* h = cubes[0]->GetComponent<Hooks>();
    // Making and parking it ahead must not run its enable handler, or the count would already be 2
    // here.
    EXPECT_EQ(h->enabled, 1) << "a warmed instance's hooks first run when it is handed out";
    EXPECT_TRUE(h->parentedOnEnable);
    EXPECT_EQ(cubes[0]->transform().position(), (sb::Vector3{0, 5, 0})) << "made at the template's position";

    GameObject* extra = pool->Spawn(&cube);  // past the warm-up: made now, and counted
    ASSERT_TRUE(extra);
    EXPECT_EQ(pool->madeInPlay(), 1u);
    pool->DespawnEverything();
    // The bulk return goes in hand-out order, so the extra cube was parked last and is on top.
    // Reusing it leaves madeInPlay at 1.
    EXPECT_EQ(pool->Spawn(&cube), extra) << "last in, first out, as ever";
    EXPECT_EQ(pool->madeInPlay(), 1u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PoolTest, WarmPoolsNotYetUsedAreNotThePoolsOfTheBulkReturns) {
    pool->preload = {{&cube, 2}};
    pool->WarmUp(10);
    // The gem is not in the preload list, so these two are made on demand and theirs is the only
    // pool that play has opened.
    for (GameObject* o : {pool->Spawn(&gem), pool->Spawn(&gem)}) ASSERT_TRUE(o);
    pool->DespawnEverything();
    pool->DespawnAll(&cube);  // never handed out: unknown, as without a warm-up
    // The single line comes from DespawnAll; DespawnEverything passed over the warmed cubes
    // without a word.
    EXPECT_EQ(lines, std::vector<std::string>{"Unknown Despawn Object"});
    ASSERT_EQ(pool->pools().size(), 1u);
    // Both gems came back, and the one listed pool is theirs.
    EXPECT_EQ(pool->pools()[0]->freeCount(), 2u);
}

// A type of its own, so no other test shares its cached instance.
struct Single : MonoSingleton<Single> {};

TEST(MonoSingleton, FindsTheFirstActiveInstanceLazilyAndLooksAgainAfterDestruction) {
    World world;
    EXPECT_EQ(Single::instance(), nullptr) << "never creates one";
    GameObject& off = world.CreateObject("Off");
    off.AddComponent<Single>();
    // Switched off before the next lookup, so the search meets an object that has the component
    // but is inactive.
    off.SetActive(false);
    EXPECT_EQ(Single::instance(), nullptr) << "inactive ones are not found";
    GameObject& on = world.CreateObject("On");
    Single& s = on.AddComponent<Single>();
    EXPECT_EQ(Single::instance(), &s);
    // Off was created before On, so a new search could now come upon it first; the answer staying
    // at s shows that no new search is made.
    off.SetActive(true);
    EXPECT_EQ(Single::instance(), &s) << "cached: a second one is never noticed";
    // Destroying the cached instance makes the next call search again, and it finds Off, which has
    // been active since the step above.
    world.Destroy(&on);
    EXPECT_EQ(Single::instance(), off.GetComponent<Single>());
}

}  // namespace
