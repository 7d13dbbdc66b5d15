// The services and systems of one world: made with it, released in the reverse order.
#include "engine/world_services.h"

#include <algorithm>

#include "engine/physics_world.h"
#include "platform/engine/audio.h"
#include "platform/engine/gui.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/prefs.h"
#include "platform/tween.h"

namespace sb {

// Keeps just the reference; the named services stay null until Start, so their accessors must not
// be used before it.
WorldServices::WorldServices(World& world) : world_(world) {}
WorldServices::~WorldServices() = default;

void WorldServices::Start() {
    input_ = std::make_unique<Input>();
    gui_ = std::make_unique<Gui>();
    prefs_ = std::make_unique<Prefs>();
    prefs_->Open(world_.app().persistentDataPath());
    physics_ = std::make_unique<Physics>(world_);
    tweens_ = std::make_unique<TweenEngine>(world_);
    audio_ = std::make_unique<Audio>(world_);
}

void WorldServices::ReleaseTweens() { tweens_.reset(); }

void WorldServices::Release() {
    // The plain pointers go before their owners, so the list never dangles. Systems are destroyed
    // while physics and audio still exist.
    systems_.clear();
    ownedSystems_.clear();
    physics_.reset();
    audio_.reset();
}

void WorldServices::AddSystem(EngineSystem* system) {
    auto& v = systems_;
    // upper_bound puts a newcomer after its equals: adding 20 to 10, 20, 30 gives index 2, so
    // equal orders run in creation order.
    v.insert(std::upper_bound(v.begin(), v.end(), system,
                              [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); }),
             system);
}

void WorldServices::Validate() const {
    for (const EngineSystem* s : systems_) s->Validate();
    // Physics is null before Start and after Release.
    if (physics_) PhysicsWorld::Validate(*physics_);
}

}  // namespace sb
