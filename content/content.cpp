#include "content/content.h"

#include "content/game_content.h"
#include "content/loading_scene.h"
#include "content/sounds.h"

namespace sb::content {

namespace {
// An empty world that only runs the frame loop (engine checks).
void BuildEmpty(World& world, Scene&) { world.CreateObject("Root"); }
}  // namespace

void Register(World& world) {
    // The sounds exist from here on by their lengths; their samples are made once an output
    // device needs them.
    Sounds();
    world.RegisterScene("Empty", [](World& w, Scene& s) { BuildEmpty(w, s); });
    world.RegisterSlicedScene("Game", [](World& w, Scene& s) { return BuildGameSceneSlices(w, s); });
    RegisterLoadingScene(world);
}

const char* FirstScene() { return "Loading"; }

}  // namespace sb::content
