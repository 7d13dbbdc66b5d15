// The scenes of one world: builders, plain and asynchronous loads, and freeing destroyed objects.
#include "engine/scene_set.h"

#include <algorithm>

namespace sb {

SceneSet::SceneSet(World& world, Lifecycle& lifecycle) : world_(world), lifecycle_(lifecycle) {
    scenes_.push_back(std::make_unique<Scene>("Main"));
}

GameObject* SceneSet::Find(std::string_view name) const {
    for (const auto& s : scenes_)
        for (const auto& o : s->objects_)
            if (o->alive() && o->name() == name) return o.get();
    return nullptr;
}

void SceneSet::Register(std::string_view name, World::SceneBuilder build) {
    builders_.push_back({std::string(name), std::move(build), nullptr});
}

void SceneSet::RegisterSliced(std::string_view name, World::SlicedSceneBuilder build) {
    builders_.push_back({std::string(name), nullptr, std::move(build)});
}

const SceneSet::NamedBuilder* SceneSet::Builder(std::string_view name) const {
    for (const auto& b : builders_)
        if (b.name == name) return &b;
    return nullptr;
}

void SceneSet::DestroyAll() {
    for (auto& s : scenes_)
        for (auto& o : s->objects_)
            if (o->alive() && !o->transform().parent()) lifecycle_.DestroyTree(*o);
}

void SceneSet::Clear() {
    scenes_.clear();
    loads_.clear();  // a scene still loading goes too, while the services its objects use exist
}

void SceneSet::FreeDestroyed() {
    // Destroyed trees were detached from living parents when destroyed; free them now.
    for (auto& sc : scenes_) {
        auto& v = sc->objects_;
        for (auto& o : v)
            if (!o->alive()) graveyard_.push_back(std::move(o));
        v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
    }
    graveyard_.clear();
}

Scene& SceneSet::Replace(std::unique_ptr<Scene> scene) {
    DestroyAll();
    Purge();
    scenes_.clear();
    scene->loaded_ = true;  // only now: the old trees' destroy hooks still found it asleep
    scenes_.push_back(std::move(scene));
    active_ = 0;
    return *scenes_.back();
}

bool SceneSet::Load(std::string_view name) {
    const NamedBuilder* b = Builder(name);
    if (!b) return false;
    Scene& scene = Replace(std::make_unique<Scene>(b->name));
    world_.BeginBuild();
    if (b->build) {
        b->build(world_, scene);
    } else if (b->sliced) {
        SceneSlices slices = b->sliced(world_, scene);
        while (slices.Next()) {
        }
    }
    if (sceneBuilt_) sceneBuilt_(world_, scene);
    world_.EndBuild();
    return true;
}

SceneLoad* SceneSet::LoadAsync(std::string_view name) {
    if (!Builder(name)) return nullptr;
    auto p = std::make_unique<PendingLoad>();
    p->load = std::make_unique<SceneLoad>();
    p->load->scene.assign(name);
    p->scene = std::make_unique<Scene>(std::string(name));
    p->scene->loaded_ = false;
    loads_.push_back(std::move(p));
    return loads_.back()->load.get();
}

void SceneSet::BuildSlice(PendingLoad& p) {
    // The slice's objects go into the pending scene and their components wait for activation.
    Scene* const target = buildTarget_;
    buildTarget_ = p.scene.get();
    lifecycle_.BuildAsleep(p.asleep, [&] {
        if (!p.started) {
            p.started = true;
            if (const NamedBuilder* b = Builder(p.load->scene)) {
                if (b->sliced)
                    p.slices = b->sliced(world_, *p.scene);
                else if (b->build)
                    b->build(world_, *p.scene);  // a plain builder is one slice
            }
        }
        p.built = !p.slices.Next();
    });
    buildTarget_ = target;
    // Held back, the progress stops at 0.9; the last tenth is the activation.
    p.load->progress = p.built ? 0.9f : 0.9f * std::clamp(p.slices.progress(), 0.0f, 1.0f);
}

void SceneSet::Activate(PendingLoad& p) {
    Scene& scene = Replace(std::move(p.scene));
    lifecycle_.BeginWaking(p.asleep);
    if (sceneBuilt_) sceneBuilt_(world_, scene);
    world_.EndBuild();
    p.load->progress = 1.0f;
    p.load->isDone = true;
}

void SceneSet::UpdateLoads() {
    for (std::size_t i = 0; i < loads_.size(); ++i) {
        PendingLoad& p = *loads_[i];
        if (p.load->isDone) continue;
        if (!p.built) {
            BuildSlice(p);
            continue;  // activation comes at the earliest one frame after the last slice
        }
        if (p.load->allowSceneActivation) Activate(p);
    }
}

}  // namespace sb
