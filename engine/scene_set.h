// The scenes of one world: the loaded ones, the named builders, and the loads under way.
// - A scene is built by a named builder: a plain one at once, a sliced one a slice at a time.
// - A plain load replaces every loaded scene at once: the old trees are destroyed and freed first.
// - An asynchronous load builds its scene apart, one slice per frame, with its objects asleep
//   (not found, not drawn, no hooks); it activates at the earliest a frame after its last slice,
//   once allowed, replacing the loaded scenes, and its objects wake in build order.
// - While a pending scene builds, new root objects go into it (the build target).
// - Destroyed objects are freed at the purge, through the graveyard: moved out of every scene's
//   list first, so the lists are whole while their destructors run.
// Engine code only (engine/world_internals.h holds it).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifecycle.h"
#include "platform/engine/world.h"

namespace sb {

class SceneSet {
public:
    SceneSet(World& world, Lifecycle& lifecycle);

    Scene& active() const { return *scenes_[active_]; }
    const std::vector<std::unique_ptr<Scene>>& all() const { return scenes_; }
    // Where a new root object goes: the scene building apart, if one is, else the active one.
    Scene& target() const { return buildTarget_ ? *buildTarget_ : active(); }
    GameObject* Find(std::string_view name) const;

    void Register(std::string_view name, World::SceneBuilder build);
    void RegisterSliced(std::string_view name, World::SlicedSceneBuilder build);
    void SetBuiltHook(World::SceneBuilder hook) { sceneBuilt_ = std::move(hook); }
    // Replaces every scene with the named one, built now; false when the name is unknown.
    bool Load(std::string_view name);
    // A load of the named scene, built from the next frame on; none when the name is unknown.
    SceneLoad* LoadAsync(std::string_view name);
    // The frame's first step: each pending load builds a slice or, once built and allowed, activates.
    void UpdateLoads();

    // Destroys every loaded tree (the world's teardown).
    void DestroyAll();
    // Drops the scenes and the loads under way, freeing their objects.
    void Clear();
    // The lifecycle's purge, then the destroyed objects freed.
    void Purge() {
        if (lifecycle_.Purge()) FreeDestroyed();
    }

    // Asserts what must hold between frames: no build target left set, the active scene among the
    // loaded ones, and every load under way still holding its scene, asleep (engine/world_checks.cpp).
    void Validate() const;

private:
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
        std::vector<Component*> asleep;  // to wake at activation, in build order
    };
    const NamedBuilder* Builder(std::string_view name) const;
    // Replaces the loaded scenes with `scene`, the old trees destroyed and freed.
    Scene& Replace(std::unique_ptr<Scene> scene);
    void BuildSlice(PendingLoad& p);
    void Activate(PendingLoad& p);
    void FreeDestroyed();

    World& world_;
    Lifecycle& lifecycle_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::size_t active_ = 0;
    std::vector<NamedBuilder> builders_;
    World::SceneBuilder sceneBuilt_;
    std::vector<std::unique_ptr<PendingLoad>> loads_;  // stable while a slice starts another
    Scene* buildTarget_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> graveyard_;  // freed at the purge; keeps its capacity
};

}  // namespace sb
