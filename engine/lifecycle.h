// The component lifecycle of one world: which hook runs when, and on whom.
// - Every component is registered once, in attach order; that order is the order of every walk.
// - A component is created, enabled and started as its object's state asks; disabling and
//   deactivating run its disable hook, and deactivating also stops its routines.
// - Components attached inside a build scope wake together, in build order, when the outermost
//   scope closes; a scene built apart keeps its components asleep until it activates.
// - First-active hooks run from a queue at the frame's second step, for those still running then.
// - Each repeating hook has a list of the components that run it, in registration order: a frame
//   walks only these, so parked pool objects and components without the hook cost nothing.
// - A component that stops running is marked (hookActive_ false, or an unused-hook bit) and the
//   lists are compacted at the frame's end; one that starts running during a walk joins after it.
// - Destroyed components stay on the lists, marked dead, until the purge at the frame's end.
// - Steady state allocates nothing: every vector here keeps its capacity.
// Engine code only (engine/world_internals.h holds it).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace sb {

class RoutineScheduler;

class Lifecycle {
public:
    enum Hook : uint8_t { kHookPhysicsStep, kHookFrame, kHookLateFrame, kHookGui, kHookCount };

    explicit Lifecycle(RoutineScheduler& scheduler) : scheduler_(scheduler) {}

    // A component joins its object: registered, then woken now or when the build scope closes.
    void Attach(Component& c);
    // The object's or component's state changed: runs the hooks that the change asks for.
    void RefreshComponent(Component& c);
    void RefreshTree(GameObject& go);
    // Runs the disable and destroy hooks of the tree, children first, and marks it dead.
    void DestroyTree(GameObject& go);

    // Build scopes: components attached inside wake when the outermost one closes.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();
    // Runs `build` with the components it attaches kept in `asleep` (a scene built apart), not
    // woken when a scope closes.
    template <class F>
    void BuildAsleep(std::vector<Component*>& asleep, F&& build) {
        std::vector<Component*> outer;
        outer.swap(deferred_);
        deferred_.swap(asleep);
        ++buildDepth_;
        build();
        --buildDepth_;
        deferred_.swap(asleep);
        outer.swap(deferred_);
    }
    // Opens a build scope that wakes `asleep` (emptied) when it closes, with what is built inside.
    void BeginWaking(std::vector<Component*>& asleep);

    // The frame's second step: first-active hooks of the components queued since the last.
    void StartPending();

    // Calls `call` on every component of hook list `h` that still runs it.
    template <class F>
    void WalkHook(Hook h, F&& call) {
        ++hookWalks_;
        const std::vector<Component*>& list = hookLists_[h];
        const uint8_t bit = static_cast<uint8_t>(1u << h);
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = list[i];
            if (c->hookActive_ && !(c->hookUnused_ & bit)) call(*c);
        }
        --hookWalks_;
        if (hookWalks_ == 0) MergeHookJoins();
    }

    // End of frame: compacts the hook lists and drops destroyed components from the lists. True
    // when objects died since the last purge (their owner frees them now).
    bool Purge() {
        if (hookListsDirty_) CompactHooks();  // before destroyed components are freed
        if (!needsPurge_) return false;
        DropDestroyed();
        return true;
    }

    // Runs an animation event's operation on a component; true when the component handled it.
    static bool SendAnimationEvent(Component& c, std::string_view operation) { return c.OnAnimationEvent(operation); }

    // Every registered component in registration order (destroyed ones until the next purge).
    const std::vector<Component*>& components() const { return components_; }

    // Asserts that no hook walk, hook join or build scope is open (the end of a frame).
    void CheckFrameClosed() const {
        SB_ASSERT(hookWalks_ == 0, "a hook walk is still open at the end of the frame");
        SB_ASSERT(hookJoins_.empty(), "components still wait to join the hook lists at the end of the frame");
        SB_ASSERT(buildDepth_ == 0, "BeginBuild without its EndBuild at the end of the frame");
    }
    // Asserts what must hold between frames: the component list and hook lists in registration
    // order, and after a purge, only living components on them (engine/world_checks.cpp).
    void Validate() const;

private:
    void Awaken(Component& c);  // created + enabled, as the object's state asks
    void HookOn(Component& c);  // c is started, active and enabled
    void HookOff(Component& c);
    void JoinHooks(Component& c);
    void MergeHookJoins();
    void CompactHooks();
    void DropDestroyed();

    RoutineScheduler& scheduler_;  // stops the routines of deactivated and destroyed components
    std::vector<Component*> components_;
    uint32_t nextOrder_ = 0;
    std::vector<Component*> hookLists_[kHookCount];
    std::vector<Component*> hookJoins_;  // started running during a walk
    int hookWalks_ = 0;                  // walks in progress
    bool hookListsDirty_ = false;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> deferred_;  // attached inside the open build scope
    int buildDepth_ = 0;
    bool needsPurge_ = false;
};

}  // namespace sb
