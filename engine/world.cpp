// The world: scenes, object creation and destruction, and the frame loop in its documented order.
#include <algorithm>

#include "engine/content_faults.h"
#include "engine/world_internals.h"

namespace sb {

namespace {
World* g_current = nullptr;
}

void Scene::GetRootObjects(std::vector<GameObject*>& out) const {
    for (const auto& o : objects_)
        if (o->alive() && !o->transform().parent()) out.push_back(o.get());
}

World::World(ApplicationInfo info, uint64_t seed)
    : seed_(seed), random_(seed), in_(std::make_unique<WorldInternals>(*this)) {
    app_.info() = std::move(info);
    g_current = this;
    in_->scenes.push_back(std::make_unique<Scene>("Main"));
    in_->input = std::make_unique<Input>();
    in_->gui = std::make_unique<Gui>();
    in_->prefs = std::make_unique<Prefs>();
    in_->prefs->Open(app_.persistentDataPath());
    in_->physics = std::make_unique<Physics>(*this);
    in_->tweens = std::make_unique<TweenEngine>(*this);
    in_->audio = std::make_unique<Audio>(*this);
}

World::~World() {
    g_current = this;  // hooks that run while tearing down look at this world
    in_->scheduler.DestroyAll();
    for (auto& s : in_->scenes)
        for (auto& o : s->objects_)
            if (o->alive() && !o->transform().parent()) in_->DestroyTree(*o);
    in_->scheduler.DestroyAll();
    in_->prefs->Save();  // after the destroy hooks, which may still set values
    in_->tweens.reset();
    in_->scenes.clear();
    in_->loads.clear();  // a scene still loading goes too, while the services its objects use exist
    in_->systems.clear();
    in_->ownedSystems.clear();
    in_->physics.reset();
    in_->audio.reset();
    in_.reset();
    if (g_current == this) g_current = nullptr;
}

World& World::Current() {
    SB_ASSERT(g_current, "no world is current");
    return *g_current;
}
World* World::CurrentOrNull() { return g_current; }
void World::MakeCurrent() { g_current = this; }

Physics& World::physics() { return *in_->physics; }
TweenEngine& World::tweens() { return *in_->tweens; }
Input& World::input() { return *in_->input; }
Prefs& World::prefs() { return *in_->prefs; }
Audio& World::audio() { return *in_->audio; }
Gui& World::gui() { return *in_->gui; }

void WorldInternals::AddSystem(EngineSystem* system) {
    auto& v = systems;
    v.insert(std::upper_bound(v.begin(), v.end(), system,
                              [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); }),
             system);
}

const std::vector<Component*>& World::ComponentsInOrder() const { return in_->components; }

Scene& World::activeScene() const { return *in_->scenes[in_->activeScene]; }
const std::vector<std::unique_ptr<Scene>>& World::scenes() const { return in_->scenes; }

GameObject& World::CreateObject(std::string_view name, Transform* parent) {
    Scene& scene = parent ? *parent->gameObject().scene() : in_->buildTarget ? *in_->buildTarget : activeScene();
    // The constructor is World's alone (CreateObject is the only way to make an object).
    scene.objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, &scene, name)));
    GameObject& go = *scene.objects_.back();
    if (parent) {
        go.transform().parent_ = parent;
        parent->children_.push_back(&go.transform());
        go.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    }
    return go;
}

void World::BeginBuild() { ++in_->buildDepth; }

void World::EndBuild() {
    if (--in_->buildDepth > 0) return;
    // Created hooks first, object by object in build order, as one tree.
    for (std::size_t i = 0; i < in_->deferred.size(); ++i) in_->Awaken(*in_->deferred[i]);
    in_->deferred.clear();
}

GameObject& World::Instantiate(const Template& tmpl) {
    BeginBuild();
    GameObject& root = CreateObject(tmpl.name());
    root.transform().SetLocalPosition(tmpl.position());
    root.transform().SetLocalRotation(tmpl.rotation());
    tmpl.Build(root);
    EndBuild();
    return root;
}

void World::Destroy(GameObject* obj) {
    if (!obj || !obj->alive()) return;
    Transform& t = obj->transform();
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &t));
        t.parent_ = nullptr;
    }
    in_->DestroyTree(*obj);
}

GameObject* World::FindObject(std::string_view name) const {
    for (const auto& s : in_->scenes)
        for (const auto& o : s->objects_)
            if (o->alive() && o->name() == name) return o.get();
    return nullptr;
}

void World::SetSceneBuiltHook(SceneBuilder hook) { in_->sceneBuilt = std::move(hook); }

void World::RegisterScene(std::string_view name, SceneBuilder build) {
    in_->sceneBuilders.push_back({std::string(name), std::move(build), nullptr});
}

void World::RegisterSlicedScene(std::string_view name, SlicedSceneBuilder build) {
    in_->sceneBuilders.push_back({std::string(name), nullptr, std::move(build)});
}

void WorldInternals::BuildScene(const NamedBuilder& b) {
    auto scene = std::make_unique<Scene>(b.name);
    Scene& ref = *scene;
    for (auto& s : scenes)
        for (auto& o : s->objects_)
            if (o->alive() && !o->transform().parent()) DestroyTree(*o);
    Purge();
    scenes.clear();
    scenes.push_back(std::move(scene));
    activeScene = 0;
    world.BeginBuild();
    if (b.build) {
        b.build(world, ref);
    } else if (b.sliced) {
        SceneSlices slices = b.sliced(world, ref);
        while (slices.Next()) {
        }
    }
    if (sceneBuilt) sceneBuilt(world, ref);
    world.EndBuild();
}

bool World::LoadScene(std::string_view name) {
    for (const auto& b : in_->sceneBuilders)
        if (b.name == name) {
            in_->BuildScene(b);
            return true;
        }
    LogContentError("Unknown scene \"" + std::string(name) + "\"");
    return false;
}

SceneLoad* World::LoadSceneAsync(std::string_view name) {
    for (const auto& b : in_->sceneBuilders)
        if (b.name == name) {
            auto p = std::make_unique<WorldInternals::PendingLoad>();
            p->load = std::make_unique<SceneLoad>();
            p->load->scene.assign(name);
            p->scene = std::make_unique<Scene>(std::string(name));
            p->scene->loaded_ = false;
            in_->loads.push_back(std::move(p));
            return in_->loads.back()->load.get();
        }
    LogContentError("Unknown scene \"" + std::string(name) + "\"");
    return nullptr;
}

void WorldInternals::BuildSlice(PendingLoad& p) {
    // The slice's objects go into the pending scene and their components wait for activation.
    Scene* const target = buildTarget;
    buildTarget = p.scene.get();
    std::vector<Component*> outer;
    outer.swap(deferred);
    deferred.swap(p.deferred);
    ++buildDepth;
    if (!p.started) {
        p.started = true;
        for (const auto& b : sceneBuilders)
            if (b.name == p.load->scene) {
                if (b.sliced)
                    p.slices = b.sliced(world, *p.scene);
                else if (b.build)
                    b.build(world, *p.scene);  // a plain builder is one slice
                break;
            }
    }
    p.built = !p.slices.Next();
    --buildDepth;
    deferred.swap(p.deferred);
    outer.swap(deferred);
    buildTarget = target;
    // Held back, the progress stops at 0.9; the last tenth is the activation.
    p.load->progress = p.built ? 0.9f : 0.9f * std::clamp(p.slices.progress(), 0.0f, 1.0f);
}

void WorldInternals::Activate(PendingLoad& p) {
    for (auto& s : scenes)
        for (auto& o : s->objects_)
            if (o->alive() && !o->transform().parent()) DestroyTree(*o);
    Purge();
    scenes.clear();
    p.scene->loaded_ = true;
    scenes.push_back(std::move(p.scene));
    activeScene = 0;
    std::vector<Component*> wake;
    wake.swap(p.deferred);
    ++buildDepth;  // what waking components build joins the same wake-up
    for (Component* c : wake) deferred.push_back(c);
    if (sceneBuilt) sceneBuilt(world, *scenes.back());
    world.EndBuild();
    p.load->progress = 1.0f;
    p.load->isDone = true;
}

void WorldInternals::UpdateLoads() {
    for (std::size_t i = 0; i < loads.size(); ++i) {
        PendingLoad& p = *loads[i];
        if (p.load->isDone) continue;
        if (!p.built) {
            BuildSlice(p);
            continue;  // activation comes at the earliest one frame after the last slice
        }
        if (p.load->allowSceneActivation) Activate(p);
    }
}

void World::Frame(double realDeltaTime) {
    WorldInternals& in = *in_;
    g_current = this;
    Time& t = time_;
    const float unscaled = static_cast<float>(realDeltaTime);
    t.unscaledDeltaTime = unscaled;
    t.deltaTime = unscaled * t.timeScale;
    t.unscaledTime += realDeltaTime;
    t.realtimeSinceStartup += realDeltaTime;
    t.time += t.deltaTime;
    ++t.frameCount;

    // 1. Input was fed by the backend: UI events are dispatched; pending scene loads advance.
    for (std::size_t i = 0; i < in.systems.size(); ++i) in.systems[i]->OnInputPhase(*this);
    in.UpdateLoads();

    // 2. First-active hooks.
    in.StartPending();

    // 3. Fixed physics steps.
    if (t.timeScale > 0) {
        in.physicsAccumulator += t.deltaTime;
        int steps = 0;
        const float frameDelta = t.deltaTime;
        while (in.physicsAccumulator >= t.fixedDeltaTime - 1e-7 && steps < in.maxPhysicsStepsPerFrame) {
            in.physicsAccumulator -= t.fixedDeltaTime;
            ++steps;
            t.inPhysicsStep = true;
            t.deltaTime = t.fixedDeltaTime;
            t.fixedTime += t.fixedDeltaTime;
            ++t.fixedStepCount;
            in.physics->BeginStep();
            in.WalkHook(WorldInternals::kHookPhysicsStep, [](Component& c) { c.OnPhysicsStep(); });
            in.physics->Simulate(t.fixedDeltaTime);
            t.inPhysicsStep = false;
        }
        if (steps == in.maxPhysicsStepsPerFrame && in.physicsAccumulator > t.fixedDeltaTime)
            in.physicsAccumulator = 0;  // too far behind: drop the backlog instead of spiralling
        t.deltaTime = frameDelta;
        in.physicsAlpha = static_cast<float>(std::clamp(in.physicsAccumulator / t.fixedDeltaTime, 0.0, 1.0));
    }

    // 4. Frame hooks, engine systems, tweens, routines, late hooks.
    in.WalkHook(WorldInternals::kHookFrame, [](Component& c) { c.OnFrame(); });
    for (std::size_t i = 0; i < in.systems.size(); ++i) in.systems[i]->OnUpdatePhase(*this);
    in.audio->Update(t.unscaledDeltaTime);
    in.tweens->Update(t.deltaTime, t.unscaledDeltaTime);
    in.scheduler.Resume(t, false);
    in.WalkHook(WorldInternals::kHookLateFrame, [](Component& c) { c.OnLateFrame(); });
    for (std::size_t i = 0; i < in.systems.size(); ++i) in.systems[i]->OnLatePhase(*this);

    // 5. Render, then the immediate-mode pass.
    if (in.backend) in.backend->Render(*this, in.physicsAlpha);
    in.gui->BeginPass();
    in.WalkHook(WorldInternals::kHookGui, [&in](Component& c) { c.OnGui(*in.gui); });
    if (in.backend) in.backend->DrawGui(*this, *in.gui);

    // 6. End of frame routines (capture), then present.
    in.scheduler.Resume(t, true);
    if (in.backend) in.backend->Present(*this);
    in.Purge();
    if (in.prefs->dirty()) in.prefs->Flush();  // values set this frame reach the disk

    // What must hold between frames; cheap enough to check every frame.
    SB_ASSERT(in.hookWalks == 0, "a hook walk is still open at the end of the frame");
    SB_ASSERT(in.hookJoins.empty(), "components still wait to join the hook lists at the end of the frame");
    SB_ASSERT(in.buildDepth == 0, "BeginBuild without its EndBuild at the end of the frame");
    SB_ASSERT(!t.inPhysicsStep, "the frame ended inside a physics step");
#if SB_ASSERTS
    // The heavier pass walks every component: after each of a world's first frames (where builds
    // and loads happen), then after every 16th, so long replays under the sanitizers stay in time.
    if (t.frameCount <= 64 || t.frameCount % 16 == 0) in.Validate();
#endif
}

bool World::LogContentError(std::string_view line) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const char c : line) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::vector<uint64_t>& seen = in_->contentFaults;
    const auto at = std::lower_bound(seen.begin(), seen.end(), h);
    if (at != seen.end() && *at == h) return false;
    seen.insert(at, h);
    Log::Error(line);
#if SB_ASSERTS
    ReportContentFault(line);
#endif
    return true;
}

void World::Shutdown() {
    const std::size_t n = in_->components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = in_->components[i];
        if (c->alive() && c->created_) c->OnApplicationQuit();
    }
}

}  // namespace sb
