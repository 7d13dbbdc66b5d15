// The checks that run after every frame in builds with asserts, and the content-fault handler.
#include <cstddef>

#include "engine/content_faults.h"
#include "engine/scene_set.h"
#include "engine/world_internals.h"

namespace sb {

namespace {
ContentFaultHandler g_contentFaultHandler = nullptr;
}  // namespace

ContentFaultHandler SetContentFaultHandler(ContentFaultHandler handler) {
    const ContentFaultHandler previous = g_contentFaultHandler;
    g_contentFaultHandler = handler;
    return previous;
}

void ReportContentFault(std::string_view line) {
    if (g_contentFaultHandler) g_contentFaultHandler(line);
}

void WorldInternals::Validate() {
    lifecycle_.Validate();
    scenes_.Validate();
    scheduler_.Validate();
    services_.Validate();
}

void Lifecycle::Validate() const {
#if SB_ASSERTS
    // The world's components in registration order; after a purge, only living ones.
    for (std::size_t i = 1; i < components_.size(); ++i)
        SB_ASSERT(components_[i - 1]->order_ < components_[i]->order_, "the component list out of registration order");
    if (!needsPurge_) {
        for (const Component* c : components_) SB_ASSERT(c->alive(), "a destroyed component left on the list");
        for (const Component* c : pendingStart_) SB_ASSERT(c->alive(), "a destroyed component waits to start");
    }
    // Once compacted, each hook list holds, in registration order, only running components (one
    // found not to override the hook leaves at the next compaction).
    if (!hookListsDirty_) {
        for (int h = 0; h < kHookCount; ++h) {
            const std::vector<Component*>& list = hookLists_[h];
            for (std::size_t i = 0; i < list.size(); ++i) {
                const Component* c = list[i];
                SB_ASSERT(c->alive() && c->hooked_ && c->hookActive_,
                          "a hook list holds a component that is not running");
                SB_ASSERT(i == 0 || list[i - 1]->order_ < c->order_, "a hook list out of registration order");
            }
        }
    }
#endif
}

void SceneSet::Validate() const {
#if SB_ASSERTS
    SB_ASSERT(!buildTarget_, "a pending scene is still the build target between frames");
    SB_ASSERT(active_ < scenes_.size(), "the active scene is not among the loaded ones");
    for (const auto& p : loads_) {
        SB_ASSERT(p->load->isDone == !p->scene, "a load's scene neither pending nor handed over");
        SB_ASSERT(!p->scene || !p->scene->isLoaded(), "a pending scene counts as loaded before its activation");
    }
#endif
}

}  // namespace sb
