#include "content/content.h"

#include "content/demo_backend.h"

namespace sb::content {

namespace {
// Until the game scenes exist: an empty world that only runs the frame loop.
void BuildEmpty(World& world, Scene&) { world.CreateObject("Root"); }
}  // namespace

void Register(World& world) {
    world.RegisterScene("Empty", [](World& w, Scene& s) { BuildEmpty(w, s); });
    RegisterBackendDemo(world);
}

// The backend demo until the game scene exists.
const char* FirstScene() { return "backend"; }

}  // namespace sb::content
