// The templates of the run world, built once per process: a small table-driven prefab per object.
#include <deque>
#include <memory>
#include <string>

#include "characters/Player01.h"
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
    const void* extraData = nullptr;
};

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
        return Add(std::move(p));
    }
    // A small physics piece thrown off by the character or the gem; returns itself.
    const Template* Piece(const std::string& name, MeshPtr mesh, MaterialPtr mat, float size, bool body, float alive) {
        Prefab p;
        p.name = name;
        p.mesh = std::move(mesh);
        p.material = std::move(mat);
        p.modelScale = {size, size, size};
        p.layer = layer::Effect;
        if (body) {
            p.shape = Shape::Solid;
            p.colliderSize = {size, size, size};
            p.body = true;
        }
        p.timer = Timer::Reuse;
        p.aliveTime = alive;
        return Add(std::move(p));
    }
};

struct ThemeSpec {
    const char* kind;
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
     "Forest",
     {Color::Hex(0x7a5536), Color::Hex(0x79c45a)},
     Color::Hex(0x5f4129),
     Color::Hex(0xbfe3b0),
     models::PineTree,
     models::Stump,
     models::BigTree},
    {"DesertMap",
     "Desert",
     {Color::Hex(0xc9955a), Color::Hex(0xf1cf8e)},
     Color::Hex(0xa9763f),
     Color::Hex(0xcfe6e0),
     models::Cactus,
     models::Rock,
     models::Pyramid},
    {"CityMap",
     "City",
     {Color::Hex(0x6d778a), Color::Hex(0xb4bccb)},
     Color::Hex(0x4f5868),
     Color::Hex(0xc3cfe0),
     models::TrafficCone,
     models::Hydrant,
     models::Towers},
    {"WinterMap",
     "Winter",
     {Color::Hex(0x9ec3dc), Color::Hex(0xfafdff)},
     Color::Hex(0x7aa6c4),
     Color::Hex(0xbcd5e8),
     models::Snowman,
     models::IceBlock,
     models::SnowMountain},
    {"XmasMap",
     "Xmas",
     {Color::Hex(0xb8323a), Color::Hex(0xf4f4f4)},
     Color::Hex(0x8c2530),
     Color::Hex(0xf3d5cf),
     models::Present,
     models::SmallXmasTree,
     models::BigXmasTree},
    {"CandyLandMap",
     "CandyLand",
     {Color::Hex(0xf47fb3), Color::Hex(0xffd6ea)},
     Color::Hex(0xd9609a),
     Color::Hex(0xffe0f0),
     models::Lollipop,
     models::Gumdrop,
     nullptr},
    {"SwampMap",
     "Swamp",
     {Color::Hex(0x4c5f3c), Color::Hex(0x7c9a58)},
     Color::Hex(0x3a4a2e),
     Color::Hex(0xa7b58e),
     models::Mushroom,
     models::Log,
     models::SwampHut},
    {"VirtualMap",
     "Virtual",
     {Color::Hex(0x2b2163), Color::Hex(0x25f4ff)},
     Color::Hex(0x1d1646),
     Color::Hex(0x3a2a78),
     models::NeonPyramid,
     models::NeonCube,
     nullptr},
};

void AddGemComponent(GameObject& root, const Prefab& p) {
    root.AddComponent<Gem>().gemParticle = static_cast<const Template*>(p.extraData);
}

void AddTutorialText(GameObject& root, const Prefab&) {
    GameObject& label = root.world().CreateObject("label", &root.transform());
    label.SetLayer(layer::Scenery);
    auto& text = label.AddComponent<TextMesh>();
    text.SetText("TAP TO TURN");
    text.characterSize = 0.45f;
    text.color = Color::White();
}

struct CharacterParts {
    const Template* trail;
    const Template* landing;
    const Template* death;
    MeshPtr model;
    MaterialPtr material;
};

void BuildPlayer01(GameObject& root, const Prefab& p) {
    const auto& parts = *static_cast<const CharacterParts*>(p.extraData);
    GameObject& model = root.world().CreateObject("child", &root.transform());
    model.SetLayer(layer::Player);
    model.AddComponent<MeshRenderer>(parts.model, parts.material);
    auto& player = root.AddComponent<Player01>();
    player.layerMask = LayerBit(layer::Ground);
    player.child = &model.transform();
    player.cubeOnMoving = parts.trail;
    player.cubeOnLanding = parts.landing;
    player.cubeOnDie = parts.death;
    player.cubeOnTurning = parts.trail;
    player.flashTurn = false;
}

Library& Build() {
    static Library lib;
    RunContent& run = lib.run;
    for (const ThemeSpec& t : kThemes) {
        ThemeContent theme;
        theme.kind = t.kind;
        theme.groundCube = lib.Ground(t.name, t.ground);
        theme.groundCubeDecoration = lib.DecorationCube(t.name, t.decoration);
        theme.obstacles = {lib.Obstacle(std::string(t.name) + "ObstacleA", t.obstacleA()),
                           lib.Obstacle(std::string(t.name) + "ObstacleB", t.obstacleB())};
        theme.bigDecoration = t.big ? lib.Big(std::string(t.name) + "BigDecoration", t.big()) : nullptr;
        theme.fogColor = t.fog;
        run.themes.push_back(std::move(theme));
    }

    const MaterialPtr gemMat = lib.Flat("GemShard", Color::Hex(0x3ff0e0));
    const Template* shard = lib.Piece("GemShard", Mesh::Cube(), gemMat, 0.16f, true, 0.8f);
    {
        Prefab p;
        p.name = "Gem";
        p.mesh = lib.Model(models::GemStone(), "Gem");
        p.material = lib.voxel;
        p.layer = layer::Pickup;
        p.shape = Shape::Trigger;
        p.colliderSize = {0.9f, 0.9f, 0.9f};
        p.extra = AddGemComponent;
        p.extraData = shard;
        run.gem = lib.Add(std::move(p));
    }
    {
        Prefab p;
        p.name = "TutText";
        p.layer = layer::Scenery;
        p.timer = Timer::Decoration;
        p.extra = AddTutorialText;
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

    // The first character: an orange runner with an orange trail and bursts.
    static CharacterParts parts;
    const MaterialPtr trailMat = lib.Flat("Player01Trail", Color::Hex(0xffa55c));
    const MaterialPtr burstMat = lib.Flat("Player01Burst", Color::Hex(0xff7b2e));
    parts.trail = lib.Piece("Player01Trail", Mesh::Cube(), trailMat, 0.28f, false, 0.5f);
    parts.landing = lib.Piece("Player01Landing", Mesh::Cube(), burstMat, 1.0f, true, 0.8f);
    parts.death = lib.Piece("Player01Death", Mesh::Cube(), burstMat, 0.35f, true, 1.5f);
    parts.model = lib.Model(models::Runner(), "Player01");
    parts.material = lib.voxel;
    {
        Prefab p;
        p.name = "Player01";
        p.layer = layer::Player;
        p.tag = "Player";
        p.shape = Shape::Solid;
        p.colliderSize = {0.8f, 1.0f, 0.8f};
        p.body = true;
        p.extra = BuildPlayer01;
        p.extraData = &parts;
        run.characters.push_back(lib.Add(std::move(p)));
        run.prices.push_back(0);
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

Map& AddTheme(GameObject& go, const char* kind) {
    const std::string k = kind;
    if (k == "CandyLandMap") return go.AddComponent<CandyLandMap>();
    if (k == "CityMap") return go.AddComponent<CityMap>();
    if (k == "DesertMap") return go.AddComponent<DesertMap>();
    if (k == "ForestMap") return go.AddComponent<ForestMap>();
    if (k == "SwampMap") return go.AddComponent<SwampMap>();
    if (k == "VirtualMap") return go.AddComponent<VirtualMap>();
    if (k == "WinterMap") return go.AddComponent<WinterMap>();
    if (k == "XmasMap") return go.AddComponent<XmasMap>();
    return go.AddComponent<Map>();
}

}  // namespace sb::content
