// The component lifecycle: registration, the created/enabled/started hooks, build scopes, the
// hook lists and the end-of-frame purge.
#include "engine/lifecycle.h"

#include <algorithm>

#include "engine/routine_scheduler.h"

namespace sb {

// The growing order_ keeps components_ sorted without a search. OnAttached runs at once even
// inside a build scope; only the waking is deferred.
void Lifecycle::Attach(Component& c) {
    c.order_ = nextOrder_++;
    components_.push_back(&c);
    c.OnAttached();
    if (buildDepth_ > 0)
        deferred_.push_back(&c);
    else
        Awaken(c);
}

void Lifecycle::EndBuild() {
    if (--buildDepth_ > 0) return;
    // Created hooks first, object by object in build order, as one tree.
    for (std::size_t i = 0; i < deferred_.size(); ++i) Awaken(*deferred_[i]);
    deferred_.clear();
}

// Must be paired with EndBuild, which does the actual waking. The swap leaves `asleep` empty.
void Lifecycle::BeginWaking(std::vector<Component*>& asleep) {
    std::vector<Component*> wake;
    wake.swap(asleep);
    ++buildDepth_;  // what waking components build joins the same wake-up
    for (Component* c : wake) deferred_.push_back(c);
}

// Creation here asks only for an active object, so a disabled component still gets OnCreated. One
// on an inactive object is skipped and gets it from RefreshComponent once it is active and
// enabled.
void Lifecycle::Awaken(Component& c) {
    if (!c.alive() || !c.owner_->activeInHierarchy()) return;
    if (!c.created_) {
        c.created_ = true;
        c.OnCreated();
    }
    RefreshComponent(c);
}

void Lifecycle::RefreshComponent(Component& c) {
    if (!c.alive()) return;
    const bool should = c.enabled_ && c.owner_->activeInHierarchy();
    if (should && !c.created_) {
        c.created_ = true;
        c.OnCreated();
        if (!(c.enabled_ && c.owner_->activeInHierarchy())) return;  // OnCreated changed it
    }
    if (should && !c.enabledRan_) {
        // Set before the hook, so a refresh from inside OnEnabled does not run it twice.
        c.enabledRan_ = true;
        c.OnEnabled();
        // A component that started earlier rejoins the hook lists here; a new one waits for
        // StartPending. OnEnabled may have disabled it again, hence the second look at
        // enabledRan_.
        if (c.started_ && c.enabledRan_) HookOn(c);
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
    } else if (!should && c.enabledRan_) {
        c.enabledRan_ = false;
        HookOff(c);
        c.OnDisabled();
        // Deactivating the object stops its routines; disabling the component alone does not.
        if (!c.owner_->activeInHierarchy()) scheduler_.StopAllOf(&c);
    }
}

void Lifecycle::RefreshTree(GameObject& go) {
    // Index loops: hooks may add components or re-parent children while we walk.
    for (std::size_t i = 0; i < go.components_.size(); ++i) RefreshComponent(*go.components_[i]);
    for (std::size_t i = 0; i < go.transform_.children_.size(); ++i) RefreshTree(*go.transform_.children_[i]->owner_);
}

// Hooks run in pairs: OnDisabled only where OnEnabled ran, OnDestroyed only where OnCreated did.
// Nothing is freed here; needsPurge_ makes Purge drop the dead pointers and report to the owner.
void Lifecycle::DestroyTree(GameObject& go) {
    if (!go.alive()) return;
    for (std::size_t i = 0; i < go.transform_.children_.size(); ++i) DestroyTree(*go.transform_.children_[i]->owner_);
    for (auto& c : go.components_) {
        if (!c->alive()) continue;
        if (c->enabledRan_) {
            c->enabledRan_ = false;
            HookOff(*c);
            c->OnDisabled();
        }
        scheduler_.StopAllOf(c.get());
        if (c->created_) c->OnDestroyed();
        c->MarkDestroyed();
    }
    go.MarkDestroyed();
    needsPurge_ = true;
}

void Lifecycle::StartPending() {
    // OnFirstActive may queue more components; the index loop reaches them in this same pass.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        // Cleared even when the component is skipped below, so that enabling it later can queue it
        // again.
        c->startQueued_ = false;
        if (!c->alive() || c->started_ || !c->isActiveAndEnabled()) continue;
        // Set before the hook: if OnFirstActive disables and re-enables the component,
        // RefreshComponent hooks it on instead of queueing a second start.
        c->started_ = true;
        c->OnFirstActive();
        if (c->enabledRan_ && c->isActiveAndEnabled()) HookOn(*c);
    }
    pendingStart_.clear();
}

void Lifecycle::HookOn(Component& c) {
    c.hookActive_ = true;
    if (c.hooked_) return;  // still in the lists from before (left and came back within a frame)
    c.hooked_ = true;
    // Inserting during a walk would shift the list under its index, so the component waits in
    // hookJoins_. hooked_ is already set, which keeps it from being queued twice.
    if (hookWalks_ > 0)
        hookJoins_.push_back(&c);
    else
        JoinHooks(c);
}

// Only marks the component. Walks skip it from now on, and CompactHooks takes it out of the lists.
void Lifecycle::HookOff(Component& c) {
    if (!c.hookActive_) return;
    c.hookActive_ = false;
    hookListsDirty_ = true;
}

void Lifecycle::JoinHooks(Component& c) {
    for (int h = 0; h < kHookCount; ++h) {
        if (c.hookUnused_ & (1u << h)) continue;
        auto& list = hookLists_[h];
        // Finds the place by order_: into a list with orders 2, 5, 9, a component of order 7 goes
        // before 9.
        auto at = std::lower_bound(list.begin(), list.end(), c.order_,
                                   [](const Component* e, uint32_t order) { return e->order_ < order; });
        list.insert(at, &c);
    }
}

void Lifecycle::MergeHookJoins() {
    for (std::size_t i = 0; i < hookJoins_.size(); ++i) JoinHooks(*hookJoins_[i]);
    hookJoins_.clear();
}

void Lifecycle::CompactHooks() {
    // Joins still waiting go in first, so that one switched off meanwhile is met below and has
    // hooked_ cleared.
    MergeHookJoins();
    for (int h = 0; h < kHookCount; ++h) {
        auto& list = hookLists_[h];
        const uint8_t bit = static_cast<uint8_t>(1u << h);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i];
            // An active component with this hook's unused bit leaves this list only; hooked_ stays
            // set because other lists may hold it.
            if (c->hookActive_ && !(c->hookUnused_ & bit))
                list[kept++] = c;
            else if (!c->hookActive_)
                c->hooked_ = false;  // out of every list once this pass is done
        }
        list.resize(kept);
    }
    hookListsDirty_ = false;
}

// Removes pointers without freeing anything. remove_if keeps the order of the survivors, so
// components_ stays sorted by order_.
void Lifecycle::DropDestroyed() {
    needsPurge_ = false;
    components_.erase(std::remove_if(components_.begin(), components_.end(), [](Component* c) { return !c->alive(); }),
                      components_.end());
    pendingStart_.erase(
        std::remove_if(pendingStart_.begin(), pendingStart_.end(), [](Component* c) { return !c->alive(); }),
        pendingStart_.end());
}

}  // namespace sb
