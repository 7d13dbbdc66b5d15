// What a world keeps behind its public face, in parts by job; each part keeps its data private and
// says its mechanics at the top of its header.
// - Lifecycle (engine/lifecycle.h): the component list, the hook lists and their walks, the start
//   queue, build scopes and the purge.
// - SceneSet (engine/scene_set.h): the scenes, their builders, the loads under way, the graveyard.
// - WorldServices (engine/world_services.h): the named services, the engine systems, the backend
//   and the UI draw list.
// - PhysicsClock (engine/physics_clock.h): the fixed steps and the interpolation between them.
// - RoutineScheduler (engine/routine_scheduler.h): the routines and their frames' pool.
// - Content faults: the lines already logged, so each logs once.
// The parts reach each other only through the references they are made with. Tests reach them
// through engine/world_test_hook.h. Engine code only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/backend.h"
#include "engine/lifecycle.h"
#include "engine/physics_clock.h"
#include "engine/routine_scheduler.h"
#include "engine/scene_set.h"
#include "engine/world_services.h"
#include "platform/engine.h"
#include "platform/engine/audio.h"
#include "platform/engine/gui.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/prefs.h"
#include "platform/tween.h"

namespace sb {

// The hashes of the content-error lines a world has logged, so each is logged once.
class ContentFaultLines {
public:
    // True the first time `line` is met.
    bool FirstTime(std::string_view line);

private:
    std::vector<uint64_t> seen_;  // sorted
};

class WorldInternals {
public:
    explicit WorldInternals(World& w) : lifecycle_(scheduler_), scenes_(w, lifecycle_), services_(w) {}

    Lifecycle& lifecycle() { return lifecycle_; }
    SceneSet& scenes() { return scenes_; }
    WorldServices& services() { return services_; }
    PhysicsClock& physicsClock() { return physicsClock_; }
    RoutineScheduler& scheduler() { return scheduler_; }
    ContentFaultLines& contentFaults() { return contentFaults_; }

    // An engine system of the world, made on first use (WorldServices::System).
    template <class T>
    T& System() {
        return services_.System<T>();
    }

    // The heavier check of what must hold between frames (hook lists, the start queue, the pools
    // of routine frames, the registries of the engine systems and of physics), each a set of
    // asserts: World::Frame runs it after a world's first frames and then every 16th in builds with
    // asserts (engine/world_checks.cpp).
    void Validate();

private:
    RoutineScheduler scheduler_;
    Lifecycle lifecycle_;
    SceneSet scenes_;
    WorldServices services_;
    PhysicsClock physicsClock_;
    ContentFaultLines contentFaults_;
};

// The engine side of a world: what the game-facing World keeps out of sight.
inline WorldInternals& InternalsOf(World& world) { return *world.in_; }

}  // namespace sb
