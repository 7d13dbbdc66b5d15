/*
 * Registers the five demo scenes by calling one function per demo; a new demo needs its header and
 * its call added here.
 */
#include "demos/demos.h"

#include "demos/backend_demo.h"
#include "demos/characters_demo.h"
#include "demos/screens_demo.h"
#include "demos/services_demo.h"
#include "demos/store_demo.h"

namespace sb::demos {

void Register(World& world) {
    RegisterBackendDemo(world);
    RegisterScreensDemo(world);
    RegisterServicesDemo(world);
    RegisterCharactersDemo(world);
    RegisterStoreDemo(world);
}

}  // namespace sb::demos
