// The services and systems of one world, and what its backend draws.
// - The named services (physics, tweens, input, preferences, audio, immediate-mode GUI) are made
//   with the world, in the order they depend on each other, and released in the reverse.
// - Engine systems (animation, camera rigs, UI, rendering...) take part in the frame's phases in
//   the order their order() gives; System<T>() makes one on first use and keeps it for the world.
// - The backend draws and presents; none (headless) draws nothing.
// - The UI system publishes the draw list it wants over the world; it is built in the late phase
//   only where something reads it (a backend that draws, a test): headless it would be a quarter
//   of the frame.
// Engine code only (engine/world_internals.h holds it).
#pragma once

#include <memory>
#include <vector>

#include "engine/engine_system.h"

namespace sb {

class Backend;
class UiDrawList;

class WorldServices {
public:
    explicit WorldServices(World& world);
    ~WorldServices();
    WorldServices(const WorldServices&) = delete;
    WorldServices& operator=(const WorldServices&) = delete;

    // Makes the named services (once the world knows its data folder).
    void Start();
    // The world's teardown, in two steps: the tweens before the scenes go, the rest after.
    void ReleaseTweens();
    void Release();

    Physics& physics() { return *physics_; }
    TweenEngine& tweens() { return *tweens_; }
    Input& input() { return *input_; }
    Prefs& prefs() { return *prefs_; }
    Audio& audio() { return *audio_; }
    Gui& gui() { return *gui_; }

    // The engine systems by order(), for the phase calls.
    const std::vector<EngineSystem*>& systems() const { return systems_; }
    template <class T>
    T& System() {
        static const char key = 0;
        for (auto& e : ownedSystems_)
            if (e.key == &key) return static_cast<T&>(*e.system);
        auto p = std::make_unique<T>(world_);
        T& ref = *p;
        ownedSystems_.push_back({&key, std::move(p)});
        AddSystem(&ref);
        return ref;
    }

    Backend* backend() const { return backend_; }
    void SetBackend(Backend* backend) { backend_ = backend; }

    const UiDrawList* uiDrawList() const { return uiDrawList_; }
    void PublishUiDrawList(const UiDrawList* list) { uiDrawList_ = list; }
    // Withdraws `list` if it is the one published.
    void WithdrawUiDrawList(const UiDrawList* list) {
        if (uiDrawList_ == list) uiDrawList_ = nullptr;
    }
    bool uiDrawListWanted() const { return uiDrawListWanted_; }
    void WantUiDrawList(bool wanted) { uiDrawListWanted_ = wanted; }

    // Asserts what must hold between frames in every engine system and in physics.
    void Validate() const;

private:
    struct OwnedSystem {
        const void* key;
        std::unique_ptr<EngineSystem> system;
    };
    void AddSystem(EngineSystem* system);

    World& world_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<TweenEngine> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Gui> gui_;
    std::vector<EngineSystem*> systems_;
    std::vector<OwnedSystem> ownedSystems_;
    Backend* backend_ = nullptr;
    const UiDrawList* uiDrawList_ = nullptr;
    bool uiDrawListWanted_ = false;
};

}  // namespace sb
