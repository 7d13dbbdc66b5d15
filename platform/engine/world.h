// The world: loaded scenes, the objects in them, the frame loop's clocks and the engine services
// that game code reaches (physics, tweens, input, preferences, audio, the camera rigs).
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core.h"
#include "platform/routine.h"

namespace sb {

class Physics;
class TweenEngine;
class Input;
class Prefs;
class Audio;
class Gui;
class WorldInternals;
class SceneSet;

// A loaded scene: a name and the objects built into it.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    // Root objects (no parent), in creation order.
    void GetRootObjects(std::vector<GameObject*>& out) const;
    std::size_t objectCount() const { return objects_.size(); }
    // Calls `visit(GameObject&)` on each root object in creation order until it returns true;
    // true when one did. Collects nothing, so it allocates nothing.
    template <class F>
    bool AnyRoot(F&& visit) const {
        for (const auto& o : objects_)
            if (o->alive() && !o->transform().parent() && visit(*o)) return true;
        return false;
    }

private:
    friend class World;
    friend class SceneSet;
    std::string name_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

// A scene built in slices: a coroutine that co_yields its progress (0 to 1) after each slice.
// An asynchronous load runs one slice per frame; a plain load runs them all at once. The objects
// it makes stay asleep (no hooks, not drawn, not found) until the scene becomes active.
class SceneSlices {
public:
    struct promise_type {
        float progress = 0;
        SceneSlices get_return_object() { return SceneSlices(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        co::suspend_always yield_value(float p) noexcept {
            progress = p;
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    SceneSlices() = default;
    SceneSlices(SceneSlices&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    SceneSlices& operator=(SceneSlices&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    ~SceneSlices() {
        if (h_) h_.destroy();
    }
    // Builds the next slice; false once the whole scene is built.
    bool Next() {
        if (!h_ || h_.done()) return false;
        h_.resume();
        return !h_.done();
    }
    float progress() const { return h_ ? h_.promise().progress : 1.0f; }

private:
    explicit SceneSlices(Handle h) : h_(h) {}
    Handle h_ = nullptr;
};

// A scene load whose activation can be held back (progress stops at 0.9 until allowed).
struct SceneLoad {
    std::string scene;
    float progress = 0;
    bool allowSceneActivation = true;
    bool isDone = false;
};

class World {
public:
    using SceneBuilder = InplaceFunction<void(World&, Scene&), 32>;
    using SlicedSceneBuilder = InplaceFunction<SceneSlices(World&, Scene&), 32>;

    explicit World(ApplicationInfo info = {}, uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that is running (the one most recently made current; the last one created). Only
    // the game's statics read it (Screen, Camera::main, singleton and pool lookups); code that has
    // a component or a world at hand uses that, and a routine keeps the world that started it.
    // Current() asserts that a world is current; CurrentOrNull() is for the lookups that yield none
    // without one.
    static World& Current();
    static World* CurrentOrNull();
    void MakeCurrent();

    // ---- objects
    // A new active object in the active scene (or under `parent`).
    GameObject& CreateObject(std::string_view name, Transform* parent = nullptr);
    // A fresh tree from the template, at its position and rotation, without a parent; its
    // components' OnCreated and OnEnabled run inside the call once the whole tree is built.
    GameObject& Instantiate(const Template& tmpl);
    // Destroys the object and its children now: OnDisabled, OnDestroyed, references read none.
    void Destroy(GameObject* obj);
    // Builds several objects as one: lifecycle hooks run when the outermost scope closes.
    void BeginBuild();
    void EndBuild();

    // The first active and enabled component of type T in the loaded scenes, in creation order
    // (a scene still loading is not loaded).
    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : ComponentsInOrder())
            if (c && c->alive() && c->gameObject().scene()->isLoaded() && c->isActiveAndEnabled())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    // The first object with that name in the loaded scenes (active or not).
    GameObject* FindObject(std::string_view name) const;

    // ---- scenes
    void RegisterScene(std::string_view name, SceneBuilder build);
    void RegisterSlicedScene(std::string_view name, SlicedSceneBuilder build);
    // Called for every scene once its builder has run, before its objects' created hooks: the
    // moment to change what an editor would have set (command-line overrides).
    void SetSceneBuiltHook(SceneBuilder hook);
    // Replaces every loaded scene by the named one, built now. Logs and returns false when unknown.
    bool LoadScene(std::string_view name);
    // Builds the named scene beside the loaded ones, a slice per frame from the next frame on,
    // asleep; once it is built and activation is allowed, it replaces the loaded scenes and its
    // objects wake. None (logged) when the name is unknown.
    SceneLoad* LoadSceneAsync(std::string_view name);
    Scene& activeScene() const;
    const std::vector<std::unique_ptr<Scene>>& scenes() const;

    // ---- faults
    // A fault in content (an unknown name, a missing template, a malformed table): logged as an
    // error the first time this world meets that line, silent when it comes again, so a fault met
    // every frame logs one line. Returns true when it logged. The caller then recovers.
    bool LogContentError(std::string_view line);

    // ---- frame
    // Runs one frame of `realDeltaTime` seconds (the backend calls it once per display frame).
    void Frame(double realDeltaTime);
    // Calls OnApplicationQuit on every live component (before the process ends).
    void Shutdown();

    // ---- services
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    // The seed the world was made with (for generators of their own, apart from random()).
    uint64_t seed() const { return seed_; }
    Application& app() { return app_; }
    Physics& physics();
    TweenEngine& tweens();
    Input& input();
    Prefs& prefs();
    Audio& audio();
    Gui& gui();

private:
    friend WorldInternals& InternalsOf(World& world);  // the engine side (engine/world_internals.h)
    const std::vector<Component*>& ComponentsInOrder() const;

    Time time_;
    uint64_t seed_;
    Random random_;
    Application app_;
    std::unique_ptr<WorldInternals> in_;
};

}  // namespace sb
