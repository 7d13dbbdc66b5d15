// The game scene's content: layers, shared meshes and materials, every template of the run world
// (ground cubes, the eight themes, the gem, effects, the tutorial text, balloons, clouds, the
// characters) and the builder of the game scene itself.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/function.h"

class Map;
class GState;
class GStateManager;
class GTouchArea;

namespace sb::content {

// Layers of the game scene.
namespace layer {
constexpr int Default = 0;
constexpr int Ground = 8;     // track cubes and decoration cubes: what the character stands on
constexpr int Player = 9;     // the running character
constexpr int Obstacle = 10;  // obstacles
constexpr int Pickup = 11;    // gems
constexpr int Effect = 12;    // trail, burst and gem pieces
constexpr int Scenery = 13;   // big decorations, balloons, clouds, the fog plane, the tutorial text
constexpr int Store = 14;     // the store's stage: its track and backdrop
}  // namespace layer

// What a theme's content consists of; the scene builder puts one per theme on a scene object.
struct ThemeContent {
    const char* kind;             // the theme class's name: "ForestMap", "DesertMap", ...
    Map& (*addMap)(GameObject&);  // adds the theme class to the theme's object
    const Template* groundCube;
    const Template* groundCubeDecoration;
    std::vector<const Template*> obstacles;
    const Template* bigDecoration;  // none: the theme releases balloons
    Color fogColor;
};

struct RunContent {
    std::vector<ThemeContent> themes;  // in the order the track follows them
    const Template* gem;
    const Template* tutText;
    std::vector<const Template*> balloons;
    std::vector<const Template*> clouds;
    std::vector<const Template*> characters;  // one per skin, in skin order
    std::vector<int> prices;
    MaterialPtr lockMaterial;
    MaterialPtr unlockMaterial;
    MaterialPtr fogMaterial;
    // What the object pool makes before play: each pooled template and its count.
    struct Pooled {
        const Template* prefab;
        int count;
    };
    std::vector<Pooled> pooled;
};

// Built once per process; templates and materials live as long as the program.
const RunContent& Run();

// The game scene: cameras, the sun, the fog plane, the singletons, the themes, the character.
// In slices across frames for an asynchronous load, or all at once.
SceneSlices BuildGameSceneSlices(World& world, Scene& scene);
void BuildGameScene(World& world, Scene& scene);
// The play area of `screen`: a full-screen touch area (the object "PlayArea" under the screen, on
// a canvas of its own below every screen), active with the screen. Set its `m_OnTap`.
GTouchArea& BuildTouchArea(World& world, GStateManager& screens, GState& screen);
// Sets the layer collision matrix of the game scene and the physics settings of the run.
void ConfigurePhysics(World& world);

}  // namespace sb::content
