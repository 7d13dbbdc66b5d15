// The nineteen character variants: which effect pieces each throws off at a trail step, a turn, a
// take-off, a landing and a death (count, scale, speed), the wide trail, the rotation rules of the
// trail cubes, and the content: nineteen distinct characters with prices and skin 0 free.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <typeinfo>

#include "characters/Player01.h"
#include "characters/Player11.h"
#include "characters/Player14.h"
#include "characters/Player15.h"
#include "characters/Player16.h"
#include "characters/Player17.h"
#include "characters/Player18.h"
#include "characters/Player19.h"
#include "content/game_content.h"
#include "run_fixture.h"

namespace {

using sb::GameObject;
using sb::Vector3;

// Gives a template's objects a box collider and a rigid body. The death checks read each piece's
// velocity through its Rigidbody, so the death templates need this. The plain trail, note and
// heart templates go without.
void Physical(GameObject& g) {
    g.AddComponent<sb::BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    g.AddComponent<sb::Rigidbody>();
}

// A run world holding one character, whose variant the caller picks by passing the function that
// adds its component. Each effect has a template of its own, so counting spawns per template tells
// which effect threw a piece.
struct VariantWorld : runtest::RunWorld {
    const sb::Template* trail = Make("Trail");
    const sb::Template* landing = Make("Landing", Physical);
    const sb::Template* death = Make("Death", Physical);
    const sb::Template* note = Make("Note");
    const sb::Template* rigNote = Make("RigNote", Physical);
    const sb::Template* heart = Make("Heart");
    std::function<Player&(GameObject&)> add;
    std::unique_ptr<sb::Template> character;
    Player* player = nullptr;

    // The template's build function captures this and calls add when the character is
    // instantiated, so add has to be set before that and the world has to stay at its address.
    explicit VariantWorld(std::function<Player&(GameObject&)> variant) : RunWorld(1), add(std::move(variant)) {
        character = std::make_unique<sb::Template>("Character", [this](GameObject& g) {
            Player& p = add(g);
            p.cubeOnMoving = trail;
            p.cubeOnLanding = landing;
            p.cubeOnDie = death;
            // The lists hold one entry each, so whichever entry the variant picks, its pieces are
            // counted under note or rigNote.
            if (auto* m = dynamic_cast<Player14*>(&p)) {
                m->notes = {note};
                m->rigNotes = {rigNote};
            }
            if (auto* l = dynamic_cast<Player15*>(&p)) l->heart = heart;
        });
        player = world.Instantiate(*character).GetComponent<Player>();
        // Three different non-zero coordinates, so a piece left at the origin or with swapped axes
        // fails the position checks. Later tests repeat these numbers.
        player->transform().SetPosition({3, 1, 4});
        Frame();  // first-active hook: Init
    }
    // Every live piece of a template handed out by the pool.
    std::vector<GameObject*> Live(const sb::Template* t) const {
        std::vector<GameObject*> out;
        for (const auto& p : pool->pools())
            if (p->gameObject() == t) p->GetSpawned(out);
        return out;
    }
};

template <class T>
Player& Add(GameObject& g) {
    return g.AddComponent<T>();
}

// One row of the table: how many pieces each action adds. The trail counts are increments on the
// same template, so the test sums them as it goes, while landing and death pieces are counted on
// templates of their own.
struct Expect {
    const char* name;
    Player& (*add)(GameObject&);
    int trailPerStep, turnPieces, airPieces, landingPieces;
    const char* extraAtTurn;  // "" none, "notes", "heart"
    int deathPieces;
    // The scale is uniform on all axes. The speed is the length of the velocity, so the direction
    // of a piece stays free.
    float deathScale, deathSpeed;
};

// What each family of variants leaves behind; Player02..Player13 share Player01's row.
const Expect kVariants[] = {
    {"Player01", Add<Player01>, 1, 1, 0, 5, "", 5, 1, 10},
    {"Player11", Add<Player11>, 1, 1, 0, 5, "", 5, 1, 10},
    {"Player14", Add<Player14>, 1, 1, 1, 5, "notes", 15, 1, 15},
    {"Player15", Add<Player15>, 1, 1, 0, 5, "heart", 5, 1, 10},
    {"Player16", Add<Player16>, 0, 0, 0, 0, "", 15, 1, 30},
    {"Player17", Add<Player17>, 1, 1, 0, 0, "", 10, 1, 15},
    {"Player18", Add<Player18>, 0, 0, 0, 0, "", 15, 0.5f, 15},
    {"Player19", Add<Player19>, 0, 0, 0, 0, "", 15, 1, 30},
};

TEST(CharacterVariants, EachVariantThrowsOffItsOwnPieces) {
    for (const Expect& e : kVariants) {
        SCOPED_TRACE(e.name);
        VariantWorld w(e.add);
        Player& p = *w.player;
        // The actions run in a fixed order on one character and the trail total carries over.
        // Player14 goes 1, 2, 3 over step, turn and take-off; Player01 goes 1, 2, 2.
        p.SpawnCubeOnMoving();
        EXPECT_EQ(w.Spawned(w.trail), e.trailPerStep);
        p.OnTurnAction();
        EXPECT_EQ(w.Spawned(w.trail), e.trailPerStep + e.turnPieces);
        // Rows without the extra expect zero, which also catches a variant throwing another one's
        // notes or heart.
        EXPECT_EQ(w.Spawned(w.note), std::string(e.extraAtTurn) == "notes" ? 2 : 0);
        EXPECT_EQ(w.Spawned(w.heart), std::string(e.extraAtTurn) == "heart" ? 1 : 0);
        p.OnAirAction();
        EXPECT_EQ(w.Spawned(w.trail), e.trailPerStep + e.turnPieces + e.airPieces);
        p.SpawnCubeOnLanding();
        EXPECT_EQ(w.Spawned(w.landing), e.landingPieces);
        p.SpawnCubeOnDie();
        // Player14 dies into physical notes rather than into the common death pieces.
        const sb::Template* piece = std::string(e.name) == "Player14" ? w.rigNote : w.death;
        // Taken before another frame runs, so velocity and position are still those given at the
        // spawn.
        const std::vector<GameObject*> burst = w.Live(piece);
        ASSERT_EQ(static_cast<int>(burst.size()), e.deathPieces);
        for (GameObject* g : burst) {
            EXPECT_NEAR(g->GetComponent<sb::Rigidbody>()->velocity().Length(), e.deathSpeed, 1e-3f);
            EXPECT_TRUE(runtest::Near(g->transform().position(), {3, 1, 4}));
        }
        // Has to come after the velocity and position checks, since running time moves the bodies.
        // The other variants must have their final scale at once.
        if (std::string(e.name) == "Player14") w.Seconds(0.6);  // its notes grow to full size
        for (GameObject* g : burst)
            EXPECT_TRUE(runtest::Near(g->transform().localScale(), Vector3::One() * e.deathScale));
    }
}

TEST(CharacterVariants, OnlyTheWideTrailVariantSpacesItsTrailDifferently) {
    // The temporary world lives until the end of the statement and has already run its first
    // frame, so the value read is the one in force after Init.
    EXPECT_FLOAT_EQ(VariantWorld(Add<Player11>).player->distanceToSpawnCube, 1.6f);
    EXPECT_FLOAT_EQ(VariantWorld(Add<Player01>).player->distanceToSpawnCube, 0.8f);
    EXPECT_FLOAT_EQ(VariantWorld(Add<Player17>).player->distanceToSpawnCube, 0.8f);
}

TEST(CharacterVariants, NotesAppearAheadAndAboveAndFaceTheCamera) {
    VariantWorld w(Add<Player14>);
    // The camera is made after the character's first frame, so a camera looked up only in Init
    // would not be found.
    GameObject& cam = w.world.CreateObject("Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<sb::Camera>();
    cam.transform().SetPosition({-17, 21, -16});
    w.player->OnTurnAction();
    for (GameObject* n : w.Live(w.note)) {
        // The character is unrotated, so ahead is +z. From {3, 1, 4} the notes must lie at x 3, z
        // 4.5 to 5.5 and y 2 to 2.5.
        const Vector3 d = n->transform().position() - Vector3{3, 1, 4};
        EXPECT_NEAR(d.x, 0, 1e-4f);
        EXPECT_GE(d.z, 0.5f - 1e-4f);
        EXPECT_LE(d.z, 1.5f + 1e-4f);
        EXPECT_GE(d.y, 1.0f - 1e-4f);
        EXPECT_LE(d.y, 1.5f + 1e-4f);
        const Vector3 toCam = (cam.transform().position() - n->transform().position()).Normalized();
        // Both vectors have length one, so a dot product of 1 means the same direction.
        EXPECT_NEAR(Vector3::Dot(n->transform().forward(), toCam), 1, 1e-4f);
    }
}

TEST(CharacterVariants, HeartGrowsAndRisesFiveUnits) {
    VariantWorld w(Add<Player15>);
    w.player->OnTurnAction();
    ASSERT_EQ(w.Live(w.heart).size(), 1u);
    GameObject* h = w.Live(w.heart)[0];
    // Long enough for both the growth and the rise to finish. The heart ends at y 6, five above
    // the character's y of 1.
    w.Seconds(1.6);
    EXPECT_TRUE(runtest::Near(h->transform().localScale(), Vector3::One() * 1.5f));
    EXPECT_NEAR(h->transform().position().y, 6, 1e-3f);
}

// The base resets a trail cube's rotation; Player15 keeps what the pooled cube had; Player17 gives
// it the character's rotation and grows it from its pooled scale.
TEST(CharacterVariants, TrailCubeRotationRules) {
    // The pooled and facing rotations differ from each other and from the default one, so each of
    // the three rules gives a result of its own.
    const sb::Quaternion pooled = sb::Quaternion::Euler(0, 0, 45);
    const sb::Quaternion facing = sb::Quaternion::Euler(0, 90, 0);
    struct Case {
        Player& (*add)(GameObject&);
        bool turn;
        sb::Quaternion want;
    } cases[] = {{Add<Player01>, false, {}},    {Add<Player01>, true, {}},      {Add<Player15>, false, pooled},
                 {Add<Player15>, true, pooled}, {Add<Player17>, false, facing}, {Add<Player17>, true, facing}};
    for (const Case& c : cases) {
        VariantWorld w(c.add);
        w.player->transform().SetRotation(facing);
        // A cube that went back to the pool turned and shrunk.
        GameObject* old = w.pool->Spawn(w.trail);
        old->transform().SetRotation(pooled);
        old->transform().SetLocalScale(Vector3::One() * 0.25f);
        // Back in the pool, this cube is the one the next spawn hands out; the check against old
        // below confirms it, and without that reuse there would be no leftover rotation or scale
        // to test.
        w.pool->Despawn(old);
        if (c.turn)
            w.player->SpawnCubeOnTurning();
        else
            w.player->SpawnCubeOnMoving();
        ASSERT_EQ(w.Live(w.trail).size(), 1u);
        GameObject* cube = w.Live(w.trail)[0];
        EXPECT_EQ(cube, old);
        EXPECT_LT(sb::Quaternion::Angle(cube->transform().rotation(), c.want), 0.01f);
        // The start scale of 0.25 is checked before time runs, as the cube is full size 0.6
        // seconds later.
        if (c.add == Add<Player17>) {
            EXPECT_TRUE(runtest::Near(cube->transform().position(), {3, 1, 4}));
            EXPECT_TRUE(runtest::Near(cube->transform().localScale(), Vector3::One() * 0.25f));
            w.Seconds(0.6);
            EXPECT_TRUE(runtest::Near(cube->transform().localScale(), Vector3::One()));
        }
    }
}

TEST(CharacterContent, NineteenCharactersOfTheirOwnWithPricesAndEveryoneOwnsTheFirst) {
    const sb::content::RunContent& run = sb::content::Run();
    ASSERT_EQ(run.characters.size(), 19u);
    ASSERT_EQ(run.prices.size(), 19u);
    EXPECT_EQ(run.prices[0], 0);
    // Sets drop duplicates, so their sizes count the distinct names and shapes.
    std::set<std::string> names;
    std::set<std::size_t> triangleCounts;
    sb::World world;
    for (std::size_t i = 0; i < run.characters.size(); ++i) {
        names.insert(run.characters[i]->name());
        if (i > 0) {
            EXPECT_GT(run.prices[i], 0);
        }
        GameObject& go = world.Instantiate(*run.characters[i]);
        Player* p = go.GetComponent<Player>();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->cubeOnMoving && p->cubeOnLanding && p->cubeOnDie);
        ASSERT_NE(p->child, nullptr);
        auto* r = p->child->gameObject().GetComponent<sb::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        triangleCounts.insert(r->mesh()->triangleCount());
        // Skin i carries variant i + 1.
        char want[32];
        // Two digits with a leading zero: index 0 gives Player01 and index 18 gives Player19.
        std::snprintf(want, sizeof want, "Player%02zu", i + 1);
        // The text of a type name depends on the compiler and may carry extra characters, so the
        // class name is searched for within it. Through the reference typeid gives the derived
        // class, not Player.
        EXPECT_NE(std::string(typeid(*p).name()).find(want), std::string::npos) << typeid(*p).name();
    }
    EXPECT_EQ(names.size(), 19u);
    // Models of their own, not one model recoloured: the shapes differ.
    EXPECT_GE(triangleCounts.size(), 15u);
}

}  // namespace
