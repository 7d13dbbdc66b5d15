// The templates of the run world, built once per process: a small table-driven prefab per object.
#include <deque>
#include <memory>
#include <string>

#include "characters/Player01.h"
#include "characters/Player02.h"
#include "characters/Player03.h"
#include "characters/Player04.h"
#include "characters/Player05.h"
#include "characters/Player06.h"
#include "characters/Player07.h"
#include "characters/Player08.h"
#include "characters/Player09.h"
#include "characters/Player10.h"
#include "characters/Player11.h"
#include "characters/Player12.h"
#include "characters/Player13.h"
#include "characters/Player14.h"
#include "characters/Player15.h"
#include "characters/Player16.h"
#include "characters/Player17.h"
#include "characters/Player18.h"
#include "characters/Player19.h"
#include "content/character_models.h"
#include "content/game_content.h"
#include "content/run_models.h"
#include "run/CandyLandMap.h"
#include "run/CityMap.h"
#include "run/Decoration.h"
#include "run/DesertMap.h"
#include "run/ForestMap.h"
#include "run/Gem.h"
#include "run/ReuseObject.h"
#include "run/SwampMap.h"
#include "run/VirtualMap.h"
#include "run/WinterMap.h"
#include "run/XmasMap.h"

namespace sb::content {

namespace {

enum class Shape { None, Solid, Trigger, Hazard };
enum class Timer { None, Decoration, Reuse };

struct CharacterParts;

// What a template builds: a root with a collider and behaviour, and a child that carries the model
// (so scale tweens of the root scale the model).
struct Prefab {
    std::string name;
    MeshPtr mesh;
    MaterialPtr material;
    Vector3 modelScale = Vector3::One();
    Vector3 modelOffset;
    int layer = layer::Default;
    const char* tag = "Untagged";
    Shape shape = Shape::None;
    Vector3 colliderCenter;
    Vector3 colliderSize = Vector3::One();
    bool body = false;
    Timer timer = Timer::None;
    float aliveTime = 2.5f;
    void (*extra)(GameObject& root, const Prefab& p) = nullptr;
    // What the extra step reads: the gem's shard template, a character's parts.
    const Template* gemParticle = nullptr;
    const CharacterParts* character = nullptr;
    int pooled = 0;  // instances the object pool makes while the game scene loads
};

// How many of each pooled object the loading makes, from the largest numbers out at once measured
// over hours of autopiloted play (careful and casual pilots, every skin), with room to spare:
// - a theme's ground cubes: the 15 of the ring and up to 14 shrinking away behind it;
// - a theme's obstacles and the cubes that rise under them stay out until the character has left
//   them far behind (AutoMap::kPassedDistance), so however long the run, only those near it are
//   out: at most 19 obstacles of a kind and 32 cubes of a theme over a run past 10,000 points.
// - effect pieces: the most a character throws off within their lifetime.
constexpr int kPooledGroundCubes = 30;
constexpr int kPooledObstacles = 24;
constexpr int kPooledDecorationCubes = 40;
constexpr int kPooledBigDecorations = 2;
constexpr int kPooledGems = 4;
constexpr int kPooledGemShards = 20;  // five per gem taken, out for about a second
constexpr int kPooledTrail = 18;
constexpr int kPooledLandingBursts = 2;  // landings close enough for two bursts to be out at once
constexpr int kPooledNotes = 16;
constexpr int kPooledHearts = 12;

void BuildPrefab(GameObject& root, const Prefab& p) {
    root.SetLayer(p.layer);
    root.SetTag(p.tag);
    if (p.mesh) {
        GameObject& model = root.world().CreateObject("model", &root.transform());
        model.SetLayer(p.layer);
        model.transform().SetLocalPosition(p.modelOffset);
        model.transform().SetLocalScale(p.modelScale);
        model.AddComponent<MeshRenderer>(p.mesh, p.material);
    }
    if (p.shape != Shape::None) {
        auto& box = root.AddComponent<BoxCollider>();
        box.SetCenter(p.colliderCenter);
        box.SetSize(p.colliderSize);
        if (p.shape == Shape::Trigger) box.SetTrigger(true);
        if (p.shape == Shape::Hazard) box.SetContactResponse(false);
    }
    if (p.body) root.AddComponent<Rigidbody>();
    if (p.timer == Timer::Decoration) root.AddComponent<Decoration>();
    if (p.timer == Timer::Reuse) root.AddComponent<ReuseObject>().aliveTime = p.aliveTime;
    if (p.extra) p.extra(root, p);
}

struct Library {
    std::deque<Prefab> prefabs;
    std::deque<Template> templates;
    RunContent run;
    MaterialPtr voxel = std::make_shared<Material>("Voxel", MaterialKind::VertexColor);

    const Template* Add(Prefab p, Quaternion rotation = {}) {
        prefabs.push_back(std::move(p));
        const Prefab* spec = &prefabs.back();
        templates.emplace_back(
            spec->name, [spec](GameObject& root) { BuildPrefab(root, *spec); }, Vector3{}, rotation);
        if (spec->pooled > 0) run.pooled.push_back({&templates.back(), spec->pooled});
        return &templates.back();
    }
    MeshPtr Model(const models::Boxes& boxes, const std::string& name) { return Mesh::Voxels(boxes, name); }
    MaterialPtr Flat(const char* name, Color c, MaterialKind kind = MaterialKind::Lit) {
        auto m = std::make_shared<Material>(name, kind);
        m->SetColor(c);
        return m;
    }

    // A ground cube of a theme: 2 × 2 × 2, solid, on the ground layer.
    const Template* Ground(const std::string& theme, models::GroundColors c) {
        Prefab p;
        p.name = theme + "GroundCube";
        p.mesh = Model(models::GroundCube(c), p.name);
        p.material = voxel;
        p.layer = layer::Ground;
        p.shape = Shape::Solid;
        p.colliderSize = {2, 2, 2};
        p.pooled = kPooledGroundCubes;
        return Add(std::move(p));
    }
    // The cube that rises under an obstacle; on the spurs it also returns after 5 s.
    const Template* DecorationCube(const std::string& theme, Color c) {
        Prefab p;
        p.name = theme + "DecorationCube";
        p.mesh = Model(models::DecorationCube(c), p.name);
        p.material = voxel;
        p.layer = layer::Ground;
        p.shape = Shape::Solid;
        p.colliderSize = {2, 2, 2};
        p.timer = Timer::Decoration;
        p.pooled = kPooledDecorationCubes;
        return Add(std::move(p));
    }
    // Obstacles touch the character without pushing it; standing on y = 0 of their root.
    const Template* Obstacle(const std::string& name, const models::Boxes& boxes) {
        Prefab p;
        p.name = name;
        p.mesh = Model(boxes, name);
        p.material = voxel;
        p.layer = layer::Obstacle;
        p.tag = "Obstacle";
        p.shape = Shape::Hazard;
        p.colliderCenter = {0, 0.5f, 0};
        p.colliderSize = {0.8f, 1.0f, 0.8f};
        p.timer = Timer::Decoration;
        p.pooled = kPooledObstacles;
        return Add(std::move(p));
    }
    const Template* Big(const std::string& name, const models::Boxes& boxes) {
        Prefab p;
        p.name = name;
        p.mesh = Model(boxes, name);
        p.material = voxel;
        p.layer = layer::Scenery;
        p.timer = Timer::Reuse;
        p.aliveTime = 30;
        p.pooled = kPooledBigDecorations;
        return Add(std::move(p));
    }
    // A small piece thrown off by the character or the gem.
    struct PieceSpec {
        std::string name;
        MeshPtr mesh;
        MaterialPtr material;
        float size = 1;     // of the model, and of the collider of a body
        bool body = false;  // a solid physics body that falls and bounces
        float alive = 1;    // seconds out before it goes back to the pool
        int pooled = 0;
    };
    const Template* Piece(PieceSpec s) {
        Prefab p;
        p.pooled = s.pooled;
        p.name = std::move(s.name);
        p.mesh = std::move(s.mesh);
        p.material = std::move(s.material);
        p.modelScale = {s.size, s.size, s.size};
        p.layer = layer::Effect;
        if (s.body) {
            p.shape = Shape::Solid;
            p.colliderSize = {s.size, s.size, s.size};
            p.body = true;
        }
        p.timer = Timer::Reuse;
        p.aliveTime = s.alive;
        return Add(std::move(p));
    }
};

template <class T, class Base>
Base& AddAs(GameObject& go) {
    return go.AddComponent<T>();
}

struct ThemeSpec {
    const char* kind;
    Map& (*addMap)(GameObject&);
    const char* name;
    models::GroundColors ground;
    Color decoration;
    Color fog;
    models::Boxes (*obstacleA)();
    models::Boxes (*obstacleB)();
    models::Boxes (*big)();  // none: balloons
};

// The themes in the order the track follows them; the first starts every run.
const ThemeSpec kThemes[] = {
    {"ForestMap",
     AddAs<ForestMap, Map>,
     "Forest",
     {Color::Hex(0x7a5536), Color::Hex(0x79c45a)},
     Color::Hex(0x5f4129),
     Color::Hex(0xbfe3b0),
     models::PineTree,
     models::Stump,
     models::BigTree},
    {"DesertMap",
     AddAs<DesertMap, Map>,
     "Desert",
     {Color::Hex(0xc9955a), Color::Hex(0xf1cf8e)},
     Color::Hex(0xa9763f),
     Color::Hex(0xcfe6e0),
     models::Cactus,
     models::Rock,
     models::Pyramid},
    {"CityMap",
     AddAs<CityMap, Map>,
     "City",
     {Color::Hex(0x6d778a), Color::Hex(0xb4bccb)},
     Color::Hex(0x4f5868),
     Color::Hex(0xc3cfe0),
     models::TrafficCone,
     models::Hydrant,
     models::Towers},
    {"WinterMap",
     AddAs<WinterMap, Map>,
     "Winter",
     {Color::Hex(0x9ec3dc), Color::Hex(0xfafdff)},
     Color::Hex(0x7aa6c4),
     Color::Hex(0xbcd5e8),
     models::Snowman,
     models::IceBlock,
     models::SnowMountain},
    {"XmasMap",
     AddAs<XmasMap, Map>,
     "Xmas",
     {Color::Hex(0xb8323a), Color::Hex(0xf4f4f4)},
     Color::Hex(0x8c2530),
     Color::Hex(0xf3d5cf),
     models::Present,
     models::SmallXmasTree,
     models::BigXmasTree},
    {"CandyLandMap",
     AddAs<CandyLandMap, Map>,
     "CandyLand",
     {Color::Hex(0xf47fb3), Color::Hex(0xffd6ea)},
     Color::Hex(0xd9609a),
     Color::Hex(0xffe0f0),
     models::Lollipop,
     models::Gumdrop,
     nullptr},
    {"SwampMap",
     AddAs<SwampMap, Map>,
     "Swamp",
     {Color::Hex(0x4c5f3c), Color::Hex(0x7c9a58)},
     Color::Hex(0x3a4a2e),
     Color::Hex(0xa7b58e),
     models::Mushroom,
     models::Log,
     models::SwampHut},
    {"VirtualMap",
     AddAs<VirtualMap, Map>,
     "Virtual",
     {Color::Hex(0x2b2163), Color::Hex(0x25f4ff)},
     Color::Hex(0x1d1646),
     Color::Hex(0x3a2a78),
     models::NeonPyramid,
     models::NeonCube,
     nullptr},
};

void AddGemComponent(GameObject& root, const Prefab& p) { root.AddComponent<Gem>().gemParticle = p.gemParticle; }

void AddTutorialText(GameObject& root, const Prefab&) {
    GameObject& label = root.world().CreateObject("label", &root.transform());
    label.SetLayer(layer::Scenery);
    auto& text = label.AddComponent<TextMesh>();
    text.SetText("TAP TO TURN");
    text.characterSize = 0.45f;
    text.color = Color::White();
}

// One character of the skin list: its model, the colours of its pieces, its price and its variant.
struct CharacterSpec {
    const char* name;
    models::Boxes (*model)();
    Color trail, burst;
    int price;
    Player& (*add)(GameObject&);
    float trailSize = 0.28f;
    Quaternion trailRotation = {};  // the pooled rotation, which Player15 keeps
    int deathPieces = 5;            // pieces of its death burst (out one burst at a time)
};

struct CharacterParts {
    const Template* trail;
    const Template* landing;
    const Template* death;
    std::vector<const Template*> notes, rigNotes;  // Player14
    const Template* heart = nullptr;               // Player15
    MeshPtr model;
    MaterialPtr material;
    Player& (*add)(GameObject&);
};

void BuildCharacter(GameObject& root, const Prefab& p) {
    SB_ASSERT(p.character, "a character template without its parts");
    const CharacterParts& parts = *p.character;
    GameObject& model = root.world().CreateObject("child", &root.transform());
    model.SetLayer(layer::Player);
    model.AddComponent<MeshRenderer>(parts.model, parts.material);
    Player& player = parts.add(root);
    player.layerMask = LayerBit(layer::Ground);
    player.child = &model.transform();
    player.cubeOnMoving = parts.trail;
    player.cubeOnLanding = parts.landing;
    player.cubeOnDie = parts.death;
    player.cubeOnTurning = parts.trail;
    player.flashTurn = false;
    if (auto* musical = dynamic_cast<Player14*>(&player)) {
        musical->notes = parts.notes;
        musical->rigNotes = parts.rigNotes;
    }
    if (auto* loving = dynamic_cast<Player15*>(&player)) loving->heart = parts.heart;
}

// The skin list, in skin order: the first is everyone's; prices rise along the carousel.
const CharacterSpec kCharacters[] = {
    {"Runner", models::Runner, Color::Hex(0xffa55c), Color::Hex(0xff7b2e), 0, AddAs<Player01, Player>},
    {"Robot", models::Robot, Color::Hex(0x40e8ff), Color::Hex(0x9aa7b8), 50, AddAs<Player02, Player>},
    {"Penguin", models::Penguin, Color::Hex(0xdff3ff), Color::Hex(0x1d1d24), 50, AddAs<Player03, Player>},
    {"Frog", models::Frog, Color::Hex(0x8fdc5a), Color::Hex(0x4cbb47), 75, AddAs<Player04, Player>},
    {"Cat", models::Cat, Color::Hex(0xffe14a), Color::Hex(0x2e2b3a), 75, AddAs<Player05, Player>},
    {"Knight", models::Knight, Color::Hex(0xc9ced6), Color::Hex(0xe0313c), 100, AddAs<Player06, Player>},
    {"Ninja", models::Ninja, Color::Hex(0xe63946), Color::Hex(0x232a3f), 100, AddAs<Player07, Player>},
    {"Chick", models::Chick, Color::Hex(0xffe680), Color::Hex(0xffbf1f), 125, AddAs<Player08, Player>},
    {"Pig", models::Pig, Color::Hex(0xf5a3b5), Color::Hex(0xe07a94), 125, AddAs<Player09, Player>},
    {"Alien", models::Alien, Color::Hex(0x8be04e), Color::Hex(0xff5cf0), 150, AddAs<Player10, Player>},
    {"RaceCar", models::RaceCar, Color::Hex(0x3b3b44), Color::Hex(0x1e6fd9), 200, AddAs<Player11, Player>, 0.36f},
    {"Panda", models::Panda, Color::Hex(0xf7f7f2), Color::Hex(0x1d1d24), 200, AddAs<Player12, Player>},
    {"Astronaut", models::Astronaut, Color::Hex(0xf2b632), Color::Hex(0xeef1f5), 250, AddAs<Player13, Player>},
    {"Dj",
     models::Dj,
     Color::Hex(0xb98cff),
     Color::Hex(0x8a3ffc),
     300,
     AddAs<Player14, Player>,
     0.28f,
     {},
     0},  // its death throws notes
    {"Teddy", models::Teddy, Color::Hex(0xff8fab), Color::Hex(0xe8384f), 300, AddAs<Player15, Player>, 0.28f,
     Quaternion::Euler(0, 0, 45)},
    {"Ghost", models::Ghost, Color::Hex(0xf4f7ff), Color::Hex(0xc9d3f2), 400, AddAs<Player16, Player>, 0.28f, {}, 15},
    {"Slime", models::Slime, Color::Hex(0x2ed5a8), Color::Hex(0x1f9e7c), 400, AddAs<Player17, Player>, 0.5f, {}, 10},
    {"Skeleton",
     models::Skeleton,
     Color::Hex(0xe9e4d4),
     Color::Hex(0xe9e4d4),
     500,
     AddAs<Player18, Player>,
     0.28f,
     {},
     15},
    {"Dragon", models::Dragon, Color::Hex(0xf2c14e), Color::Hex(0xb3202a), 750, AddAs<Player19, Player>, 0.28f, {}, 15},
};

Library& Build() {
    static Library lib;
    RunContent& run = lib.run;
    for (const ThemeSpec& t : kThemes) {
        ThemeContent theme;
        theme.kind = t.kind;
        theme.addMap = t.addMap;
        theme.groundCube = lib.Ground(t.name, t.ground);
        theme.groundCubeDecoration = lib.DecorationCube(t.name, t.decoration);
        theme.obstacles = {lib.Obstacle(std::string(t.name) + "ObstacleA", t.obstacleA()),
                           lib.Obstacle(std::string(t.name) + "ObstacleB", t.obstacleB())};
        theme.bigDecoration = t.big ? lib.Big(std::string(t.name) + "BigDecoration", t.big()) : nullptr;
        theme.fogColor = t.fog;
        run.themes.push_back(std::move(theme));
    }

    const MaterialPtr gemMat = lib.Flat("GemShard", Color::Hex(0x3ff0e0));
    const Template* shard = lib.Piece({.name = "GemShard",
                                       .mesh = Mesh::Cube(),
                                       .material = gemMat,
                                       .size = 0.16f,
                                       .body = true,
                                       .alive = 0.8f,
                                       .pooled = kPooledGemShards});
    {
        Prefab p;
        p.name = "Gem";
        p.mesh = lib.Model(models::GemStone(), "Gem");
        p.material = lib.voxel;
        p.layer = layer::Pickup;
        p.shape = Shape::Trigger;
        p.colliderSize = {0.9f, 0.9f, 0.9f};
        p.extra = AddGemComponent;
        p.gemParticle = shard;
        p.pooled = kPooledGems;
        run.gem = lib.Add(std::move(p));
    }
    {
        Prefab p;
        p.name = "TutText";
        p.layer = layer::Scenery;
        p.timer = Timer::Decoration;
        p.extra = AddTutorialText;
        p.pooled = 2;  // one for each of the first two turns
        // Turned to face the game view's camera.
        run.tutText = lib.Add(std::move(p), Quaternion::Euler(35, 30, 0));
    }
    const Color balloonColors[3] = {Color::Hex(0xef476f), Color::Hex(0xffd166), Color::Hex(0x118ab2)};
    for (int i = 0; i < 3; ++i) {
        Prefab p;
        p.name = "Balloon" + std::to_string(i);
        p.mesh = lib.Model({{{-0.35f, 0.3f, -0.35f}, {0.35f, 1.1f, 0.35f}, balloonColors[i]},
                            {{-0.25f, 0.2f, -0.25f}, {0.25f, 1.2f, 0.25f}, balloonColors[i]},
                            {{-0.06f, 0.14f, -0.06f}, {0.06f, 0.2f, 0.06f}, balloonColors[i]},
                            {{-0.015f, -0.6f, -0.015f}, {0.015f, 0.14f, 0.015f}, Color::Hex(0xeeeeee)}},
                           p.name);
        p.material = lib.voxel;
        p.layer = layer::Scenery;
        p.pooled = 2;  // out for up to 8 s, released at most once a theme
        run.balloons.push_back(lib.Add(std::move(p)));
    }
    {
        Prefab p;
        p.name = "Cloud";
        p.mesh = lib.Model(models::Cloud(), "Cloud");
        p.material = lib.voxel;
        p.layer = layer::Scenery;
        p.timer = Timer::Reuse;
        p.aliveTime = 8;
        run.clouds.push_back(lib.Add(std::move(p)));
    }

    // The characters: each with its own trail, landing and death pieces in its colours.
    static std::deque<CharacterParts> parts;
    std::vector<const Template*> notes, rigNotes;
    const Color noteColors[3] = {Color::Hex(0xff4fa3), Color::Hex(0x40e8ff), Color::Hex(0xffe14a)};
    for (int i = 0; i < 3; ++i) {
        const std::string n = "Note" + std::to_string(i);
        const MeshPtr mesh = lib.Model(models::Note(noteColors[i]), n);
        notes.push_back(
            lib.Piece({.name = n, .mesh = mesh, .material = lib.voxel, .alive = 1.2f, .pooled = kPooledNotes}));
        // The Dj's death throws 15 of these, each picked at random.
        rigNotes.push_back(lib.Piece({.name = "Rig" + n,
                                      .mesh = mesh,
                                      .material = lib.voxel,
                                      .size = 0.6f,
                                      .body = true,
                                      .alive = 1.5f,
                                      .pooled = 15}));
    }
    const Template* heart = lib.Piece({.name = "Heart",
                                       .mesh = lib.Model(models::Heart(), "Heart"),
                                       .material = lib.voxel,
                                       .alive = 1.5f,
                                       .pooled = kPooledHearts});
    for (const CharacterSpec& c : kCharacters) {
        const std::string n = c.name;
        const MaterialPtr trailMat = lib.Flat((n + "Trail").c_str(), c.trail);
        const MaterialPtr burstMat = lib.Flat((n + "Burst").c_str(), c.burst);
        CharacterParts& part = parts.emplace_back();
        {
            Prefab t;
            t.name = n + "Trail";
            t.mesh = Mesh::Cube();
            t.material = trailMat;
            t.modelScale = Vector3::One() * c.trailSize;
            t.layer = layer::Effect;
            t.timer = Timer::Reuse;
            t.aliveTime = 0.5f;
            t.pooled = kPooledTrail;
            part.trail = lib.Add(std::move(t), c.trailRotation);
        }
        part.landing = lib.Piece({.name = n + "Landing",
                                  .mesh = Mesh::Cube(),
                                  .material = burstMat,
                                  .body = true,
                                  .alive = 0.8f,
                                  .pooled = 5 * kPooledLandingBursts});
        part.death = lib.Piece({.name = n + "Death",
                                .mesh = Mesh::Cube(),
                                .material = burstMat,
                                .size = 0.35f,
                                .body = true,
                                .alive = 1.5f,
                                .pooled = c.deathPieces});
        part.notes = notes;
        part.rigNotes = rigNotes;
        part.heart = heart;
        part.model = lib.Model(c.model(), n);
        part.material = lib.voxel;
        part.add = c.add;
        Prefab p;
        p.name = n;
        p.layer = layer::Player;
        p.tag = "Player";
        p.shape = Shape::Solid;
        p.colliderSize = {0.8f, 1.0f, 0.8f};
        p.body = true;
        p.extra = BuildCharacter;
        p.character = &part;
        run.characters.push_back(lib.Add(std::move(p)));
        run.prices.push_back(c.price);
    }
    run.unlockMaterial = lib.voxel;
    run.lockMaterial = lib.Flat("Locked", Color::Hex(0x2a2d38), MaterialKind::Unlit);
    run.fogMaterial = std::make_shared<Material>("Fog", MaterialKind::Transparent);
    run.fogMaterial->SetColor("_Color", Color(1, 1, 1, 0.93f));
    run.fogMaterial->SetColor("_TintColor", Color::Hex(0xcfe0ee));
    run.fogMaterial->SetFloat("_EdgeSoftness", 1.2f);
    return lib;
}

}  // namespace

const RunContent& Run() {
    static Library& lib = Build();
    return lib.run;
}

}  // namespace sb::content
