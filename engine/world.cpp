// The world: scenes, object creation and destruction, and the frame loop in its documented order.
#include <algorithm>

#include "engine/content_faults.h"
#include "engine/world_internals.h"

namespace sb {

namespace {
// Not owned. The constructor, destructor, Frame and MakeCurrent each set it, so among several
// worlds the latest of these calls wins.
World* g_current = nullptr;
}

// Appends to `out` without clearing it, in the order of the scene's list; inactive roots are
// included.
void Scene::GetRootObjects(std::vector<GameObject*>& out) const {
    for (const auto& o : objects_)
        if (o->alive() && !o->transform().parent()) out.push_back(o.get());
}

World::World(ApplicationInfo info, uint64_t seed)
    : seed_(seed), random_(seed), in_(std::make_unique<WorldInternals>(*this)) {
    // The info must be in place before Start, which opens the preferences in the data folder it
    // names.
    app_.info() = std::move(info);
    g_current = this;
    in_->services().Start();
}

World::~World() {
    g_current = this;  // hooks that run while tearing down look at this world
    in_->scheduler().DestroyAll();
    in_->scenes().DestroyAll();
    // A second pass, for routines that the scenes' destroy hooks may have started after the first.
    in_->scheduler().DestroyAll();
    in_->services().prefs().Save();  // after the destroy hooks, which may still set values
    in_->services().ReleaseTweens();
    // The scenes are cleared while physics and audio still exist; Release takes those next.
    in_->scenes().Clear();
    in_->services().Release();
    in_.reset();
    // Left alone if a hook made another world current during the teardown.
    if (g_current == this) g_current = nullptr;
}

World& World::Current() {
    SB_ASSERT(g_current, "no world is current");
    return *g_current;
}
World* World::CurrentOrNull() { return g_current; }
void World::MakeCurrent() { g_current = this; }

Physics& World::physics() { return in_->services().physics(); }
TweenEngine& World::tweens() { return in_->services().tweens(); }
Input& World::input() { return in_->services().input(); }
Prefs& World::prefs() { return in_->services().prefs(); }
Audio& World::audio() { return in_->services().audio(); }
Gui& World::gui() { return in_->services().gui(); }

const std::vector<Component*>& World::ComponentsInOrder() const { return in_->lifecycle().components(); }

Scene& World::activeScene() const { return in_->scenes().active(); }
const std::vector<std::unique_ptr<Scene>>& World::scenes() const { return in_->scenes().all(); }

GameObject& World::CreateObject(std::string_view name, Transform* parent) {
    // A child lands in its parent's scene, whatever the current target is. The scene's list owns
    // the object, and the returned reference survives growth of that list because it holds
    // pointers.
    Scene& scene = parent ? *parent->gameObject().scene() : in_->scenes().target();
    // The constructor is World's alone (CreateObject is the only way to make an object).
    scene.objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, &scene, name)));
    GameObject& go = *scene.objects_.back();
    // Both directions of the link are set together, and the child takes over the parent's active
    // state, so one made under an inactive parent starts inactive.
    if (parent) {
        go.transform().parent_ = parent;
        parent->children_.push_back(&go.transform());
        go.activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    }
    return go;
}

void World::BeginBuild() { in_->lifecycle().BeginBuild(); }
void World::EndBuild() { in_->lifecycle().EndBuild(); }

GameObject& World::Instantiate(const Template& tmpl) {
    // The root is created, placed and filled inside one build scope; its position and rotation are
    // set before Build, so building code can already read them.
    BeginBuild();
    GameObject& root = CreateObject(tmpl.name());
    root.transform().SetLocalPosition(tmpl.position());
    root.transform().SetLocalRotation(tmpl.rotation());
    tmpl.Build(root);
    EndBuild();
    return root;
}

void World::Destroy(GameObject* obj) {
    // Null or an already destroyed object is ignored, so destroying twice does no harm.
    if (!obj || !obj->alive()) return;
    Transform& t = obj->transform();
    // Unlinked before the tree is destroyed, so the surviving parent keeps no pointer to it. The
    // erase relies on the child being on its parent's list, as CreateObject leaves it.
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &t));
        t.parent_ = nullptr;
    }
    in_->lifecycle().DestroyTree(*obj);
}

GameObject* World::FindObject(std::string_view name) const { return in_->scenes().Find(name); }

void World::SetSceneBuiltHook(SceneBuilder hook) { in_->scenes().SetBuiltHook(std::move(hook)); }
void World::RegisterScene(std::string_view name, SceneBuilder build) { in_->scenes().Register(name, std::move(build)); }
void World::RegisterSlicedScene(std::string_view name, SlicedSceneBuilder build) {
    in_->scenes().RegisterSliced(name, std::move(build));
}

bool World::LoadScene(std::string_view name) {
    if (in_->scenes().Load(name)) return true;
    // A repeated unknown name is logged once, yet each call still returns false.
    LogContentError("Unknown scene \"" + std::string(name) + "\"");
    return false;
}

SceneLoad* World::LoadSceneAsync(std::string_view name) {
    if (SceneLoad* load = in_->scenes().LoadAsync(name)) return load;
    LogContentError("Unknown scene \"" + std::string(name) + "\"");
    return nullptr;
}

void World::Frame(double realDeltaTime) {
    Lifecycle& life = in_->lifecycle();
    WorldServices& sv = in_->services();
    RoutineScheduler& routines = in_->scheduler();
    g_current = this;
    Time& t = time_;
    const float unscaled = static_cast<float>(realDeltaTime);
    t.unscaledDeltaTime = unscaled;
    // A real delta of 0.02 at timeScale 0.5 gives 0.01. At timeScale 0 it is 0 and the physics
    // block is skipped, while the unscaled clocks, hooks and drawing go on.
    t.deltaTime = unscaled * t.timeScale;
    t.unscaledTime += realDeltaTime;
    t.realtimeSinceStartup += realDeltaTime;
    t.time += t.deltaTime;
    ++t.frameCount;

    // 1. Input was fed by the backend: UI events are dispatched; pending scene loads advance.
    for (std::size_t i = 0; i < sv.systems().size(); ++i) sv.systems()[i]->OnInputPhase(*this);
    // Loads advance before the start queue runs, so what they queue can start in this same frame.
    in_->scenes().UpdateLoads();

    // 2. First-active hooks.
    life.StartPending();

    // 3. Fixed physics steps.
    if (t.timeScale > 0) {
        PhysicsClock& clock = in_->physicsClock();
        Physics& physics = sv.physics();
        const float frameDelta = t.deltaTime;
        clock.Add(frameDelta);
        // A frame may take no step, one or several. During each, deltaTime holds the fixed step,
        // so hooks reading it get the right length; frameDelta brings the frame's own value back
        // afterwards.
        while (clock.TakeStep(t.fixedDeltaTime)) {
            t.inPhysicsStep = true;
            t.deltaTime = t.fixedDeltaTime;
            t.fixedTime += t.fixedDeltaTime;
            ++t.fixedStepCount;
            physics.BeginStep();
            // The hooks run between BeginStep and Simulate, so what they set counts in this very
            // step.
            life.WalkHook(Lifecycle::kHookPhysicsStep, [](Component& c) { c.OnPhysicsStep(); });
            physics.Simulate(t.fixedDeltaTime);
            t.inPhysicsStep = false;
        }
        // Runs once even when no step was taken, before Render reads the clock's alpha.
        clock.Settle(t.fixedDeltaTime);
        t.deltaTime = frameDelta;
    }

    // 4. Frame hooks, engine systems, tweens, routines, late hooks.
    life.WalkHook(Lifecycle::kHookFrame, [](Component& c) { c.OnFrame(); });
    // Walked by index with the size read again each turn: a system made on first use during a
    // phase is inserted into this vector and would invalidate iterators.
    for (std::size_t i = 0; i < sv.systems().size(); ++i) sv.systems()[i]->OnUpdatePhase(*this);
    // Audio gets unscaled time, so it keeps advancing at timeScale 0.
    sv.audio().Update(t.unscaledDeltaTime);
    sv.tweens().Update(t.deltaTime, t.unscaledDeltaTime);
    // Routines resume after the tweens and before the late hooks, which therefore see the
    // positions both have set.
    routines.Resume(t, false);
    life.WalkHook(Lifecycle::kHookLateFrame, [](Component& c) { c.OnLateFrame(); });
    for (std::size_t i = 0; i < sv.systems().size(); ++i) sv.systems()[i]->OnLatePhase(*this);

    // 5. Render, then the immediate-mode pass.
    Gui& gui = sv.gui();
    // Without a backend nothing is drawn, but the OnGui hooks below still run.
    if (Backend* backend = sv.backend()) backend->Render(*this, in_->physicsClock().alpha());
    gui.BeginPass();
    life.WalkHook(Lifecycle::kHookGui, [&gui](Component& c) { c.OnGui(gui); });
    if (Backend* backend = sv.backend()) backend->DrawGui(*this, gui);

    // 6. End of frame routines (capture), then present.
    routines.Resume(t, true);
    if (Backend* backend = sv.backend()) backend->Present(*this);
    // Purged after Present, when drawing and the end-of-frame routines are over.
    in_->scenes().Purge();
    if (sv.prefs().dirty()) sv.prefs().Flush();  // values set this frame reach the disk

    // What must hold between frames; cheap enough to check every frame.
    life.CheckFrameClosed();
    SB_ASSERT(!t.inPhysicsStep, "the frame ended inside a physics step");
#if SB_ASSERTS
    // The heavier pass walks every component: after each of a world's first frames (where builds
    // and loads happen), then after every 16th, so long replays under the sanitizers stay in time.
    if (t.frameCount <= 64 || t.frameCount % 16 == 0) in_->Validate();
#endif
}

bool World::LogContentError(std::string_view line) {
    // FirstTime also records the line, so this test must run once per report. The result tells
    // whether the line was logged now.
    if (!in_->contentFaults().FirstTime(line)) return false;
    Log::Error(line);
#if SB_ASSERTS
    ReportContentFault(line);
#endif
    return true;
}

bool ContentFaultLines::FirstTime(std::string_view line) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    // The unsigned cast keeps bytes above 127 from spreading sign bits into the hash. Only hashes
    // are kept, so two lines with equal hashes would count as one.
    for (const char c : line) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // The found place serves both the test and the insertion. With {3, 9} seen, 5 goes before 9
    // and gives {3, 5, 9}; 9 again returns false.
    const auto at = std::lower_bound(seen_.begin(), seen_.end(), h);
    if (at != seen_.end() && *at == h) return false;
    seen_.insert(at, h);
    return true;
}

void World::Shutdown() {
    const std::vector<Component*>& components = in_->lifecycle().components();
    // The count is taken first, so components added by a quit hook are not visited. Indexing stays
    // valid if the list grows, but it must not shrink during the walk.
    const std::size_t n = components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components[i];
        if (c->alive() && c->created_) c->OnApplicationQuit();
    }
}

}  // namespace sb
