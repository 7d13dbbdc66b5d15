#include "content/content.h"

namespace sb::content {

namespace {
// Until the game scenes exist: an empty world that only runs the frame loop.
void BuildEmpty(World& world, Scene&) { world.CreateObject("Root"); }
}  // namespace

void Register(World& world) { world.RegisterScene("Empty", [](World& w, Scene& s) { BuildEmpty(w, s); }); }

const char* FirstScene() { return "Empty"; }

}  // namespace sb::content
