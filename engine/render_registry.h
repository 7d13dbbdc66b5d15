// The scene's renderers, cameras, lights and world texts, kept as they are enabled and disabled,
// so a backend draws without searching the object tree. Engine code only.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/world_internals.h"

namespace sb {

// Where an object is drawn this frame: objects moved by physics between their last two physics
// states by `alpha` (the frame's physics alpha), everything else where its transform is.
void RenderPose(World& world, const Transform& t, float alpha, Vector3& pos, Quaternion& rot);

class RenderRegistry final : public EngineSystem {
public:
    explicit RenderRegistry(World&) {}
    static RenderRegistry& Of(World& world) { return InternalsOf(world).System<RenderRegistry>(); }

    // A renderer or text was made (enabled or not): the lists get room for every one made in this
    // world, so enabling never grows them.
    void Made(MeshRenderer&) { Room(renderers_, ++madeRenderers_); }
    void Made(TextMesh&) { Room(texts_, ++madeTexts_); }
    void Add(MeshRenderer& r) { AddTo(renderers_, r); }
    void Remove(MeshRenderer& r) { RemoveFrom(renderers_, r); }
    void Add(Camera& c) { AddOrdered(cameras_, c); }
    void Remove(Camera& c) { RemoveOrdered(cameras_, c); }
    void Add(Light& l) { AddOrdered(lights_, l); }
    void Remove(Light& l) { RemoveOrdered(lights_, l); }
    void Add(TextMesh& t) { AddTo(texts_, t); }
    void Remove(TextMesh& t) { RemoveFrom(texts_, t); }

    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    // In the order they were enabled.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<TextMesh*>& texts() const { return texts_; }
    // The enabled cameras in render order (depth, then enabling order), into `out`.
    void CamerasInRenderOrder(std::vector<Camera*>& out) const;

    RenderSettings settings;

    void Validate() const override {
#if SB_ASSERTS
        ValidateIndexes(renderers_);
        ValidateIndexes(texts_);
        for (const Camera* c : cameras_) SB_ASSERT(c->registryIndex_ >= 0, "a listed camera marked as unlisted");
        for (const Light* l : lights_) SB_ASSERT(l->registryIndex_ >= 0, "a listed light marked as unlisted");
#endif
    }

private:
    template <class T>
    static void ValidateIndexes([[maybe_unused]] const std::vector<T*>& v) {
        for (std::size_t i = 0; i < v.size(); ++i)
            SB_ASSERT(v[i]->registryIndex_ == static_cast<int>(i), "a registry entry that does not know its index");
    }
    template <class T>
    static void Room(std::vector<T*>& v, std::size_t n) {
        if (v.capacity() < n) v.reserve(std::max(n, v.capacity() * 2));
    }
    // Renderers and texts come and go often: swap-remove, order is irrelevant to drawing.
    template <class T>
    static void AddTo(std::vector<T*>& v, T& x) {
        if (x.registryIndex_ >= 0) return;
        x.registryIndex_ = static_cast<int>(v.size());
        v.push_back(&x);
    }
    template <class T>
    static void RemoveFrom(std::vector<T*>& v, T& x) {
        const int i = x.registryIndex_;
        if (i < 0) return;
        SB_ASSERT(static_cast<std::size_t>(i) < v.size() && v[static_cast<std::size_t>(i)] == &x,
                  "a registry index that does not lead back to its entry");
        v[static_cast<std::size_t>(i)] = v.back();
        v[static_cast<std::size_t>(i)]->registryIndex_ = i;
        v.pop_back();
        x.registryIndex_ = -1;
    }
    // Cameras and lights are few and their order matters (the first main camera, the first sun).
    template <class T>
    static void AddOrdered(std::vector<T*>& v, T& x) {
        if (x.registryIndex_ >= 0) return;
        x.registryIndex_ = 1;
        v.push_back(&x);
    }
    template <class T>
    static void RemoveOrdered(std::vector<T*>& v, T& x) {
        if (x.registryIndex_ < 0) return;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] == &x) {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        x.registryIndex_ = -1;
    }

    std::vector<MeshRenderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<TextMesh*> texts_;
    std::size_t madeRenderers_ = 0, madeTexts_ = 0;
};

}  // namespace sb
