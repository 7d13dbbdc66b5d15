// What the world keeps behind its public face: scenes, the ordered component list, the hook lists
// and start queue, the routine scheduler, the services and the backend. Engine code only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/engine_system.h"
#include "engine/routine_scheduler.h"
#include "platform/engine.h"
#include "platform/engine/audio.h"
#include "platform/engine/gui.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/prefs.h"
#include "platform/tween.h"

namespace sb {

class UiDrawList;

struct WorldInternals {
    World& world;
    explicit WorldInternals(World& w) : world(w) {}

    struct NamedBuilder {
        std::string name;
        World::SceneBuilder build;  // one of the two
        World::SlicedSceneBuilder sliced;
    };
    // An asynchronous load: its scene built apart, slice by slice, with its objects asleep.
    struct PendingLoad {
        std::unique_ptr<SceneLoad> load;
        std::unique_ptr<Scene> scene;
        SceneSlices slices;
        bool started = false;
        bool built = false;
        std::vector<Component*> deferred;  // to wake at activation, in build order
    };

    std::vector<std::unique_ptr<Scene>> scenes;
    std::size_t activeScene = 0;
    std::vector<NamedBuilder> sceneBuilders;
    World::SceneBuilder sceneBuilt;
    std::vector<std::unique_ptr<PendingLoad>> loads;  // stable while a slice starts another
    Scene* buildTarget = nullptr;                     // where new root objects go while a pending scene builds

    std::vector<Component*> components;  // registration order; entries of destroyed ones are purged

    // The components whose repeating hooks run, one list per hook, in registration order. A frame
    // walks only these, so parked pool objects and components without the hook cost nothing.
    // Leaving is marked on the component (hookActive_ false, or an unused bit) and the lists are
    // compacted at the end of the frame; a component that starts running while a list is being
    // walked joins after that walk. Steady state allocates nothing: the vectors keep their size.
    enum Hook : uint8_t { kHookPhysicsStep, kHookFrame, kHookLateFrame, kHookGui, kHookCount };
    std::vector<Component*> hookLists[kHookCount];
    std::vector<Component*> hookJoins;  // started running during a walk
    int hookWalks = 0;                  // walks in progress
    bool hookListsDirty = false;
    void HookOn(Component& c);  // c is started, active and enabled
    void HookOff(Component& c);
    void JoinHooks(Component& c);
    void MergeHookJoins();
    void CompactHooks();
    // Calls `call` on every component of hook list `h` that still runs it.
    template <class F>
    void WalkHook(Hook h, F&& call) {
        ++hookWalks;
        const std::vector<Component*>& list = hookLists[h];
        const uint8_t bit = static_cast<uint8_t>(1u << h);
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = list[i];
            if (c->hookActive_ && !(c->hookUnused_ & bit)) call(*c);
        }
        --hookWalks;
        if (hookWalks == 0) MergeHookJoins();
    }
    std::vector<Component*> pendingStart;
    std::vector<Component*> deferred;  // components built inside BeginBuild/EndBuild
    int buildDepth = 0;
    std::vector<std::unique_ptr<GameObject>> graveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    bool needsPurge = false;
    uint32_t nextOrder = 0;

    RoutineScheduler scheduler;
    std::unique_ptr<Physics> physics;
    std::unique_ptr<TweenEngine> tweens;
    std::unique_ptr<Input> input;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Gui> gui;
    std::vector<EngineSystem*> systems;  // by order(), for the phase calls
    void AddSystem(EngineSystem* system);
    Backend* backend = nullptr;
    // Set by the UI system: what it wants drawn over the world this frame (none without UI).
    UiDrawList* uiDrawList = nullptr;
    // Set where something reads that list (a backend that draws, a test): only then is it built
    // in the late phase. Headless nothing draws it, and it would be a quarter of the frame.
    bool uiDrawListWanted = false;

    // Engine services that live beside the named ones (animation, camera rigs, UI, rendering...),
    // made on first use and kept for the life of the world: WorldInternals::System<T>().
    struct OwnedSystem {
        const void* key;
        std::unique_ptr<EngineSystem> system;
    };
    std::vector<OwnedSystem> ownedSystems;
    template <class T>
    T& System() {
        static const char key = 0;
        for (auto& e : ownedSystems)
            if (e.key == &key) return static_cast<T&>(*e.system);
        auto p = std::make_unique<T>(world);
        T& ref = *p;
        ownedSystems.push_back({&key, std::move(p)});
        AddSystem(&ref);
        return ref;
    }

    std::vector<uint64_t> contentFaults;  // hashes of the content-error lines logged, sorted

    double physicsAccumulator = 0;
    float physicsAlpha = 0;
    int maxPhysicsStepsPerFrame = 8;

    // Runs an animation event's operation on a component; true when the component handled it.
    static bool SendAnimationEvent(Component& c, std::string_view operation) { return c.OnAnimationEvent(operation); }

    // Lifecycle plumbing used by objects and components.
    void Register(Component& c);
    void Awaken(Component& c);  // created + enabled, as the object's state asks
    void RefreshComponent(Component& c);
    void RefreshTree(GameObject& go);
    void DestroyTree(GameObject& go);
    void StartPending();
    void Purge();
    std::unique_ptr<GameObject> TakeOwnership(GameObject& go);
    // Replaces every scene with the one `b` builds, all at once (LoadScene).
    void BuildScene(const NamedBuilder& b);
    void BuildSlice(PendingLoad& p);
    void Activate(PendingLoad& p);
    void UpdateLoads();
    // The heavier check of what must hold between frames (hook lists, the start queue, the pools
    // of routine frames, the registries of the engine systems and of physics), each a set of
    // asserts: World::Frame runs it after every frame in builds with asserts (engine/world_checks.cpp).
    void Validate();
};

// The engine side of a world: what the game-facing World keeps out of sight.
inline WorldInternals& InternalsOf(World& world) { return *world.in_; }

}  // namespace sb
