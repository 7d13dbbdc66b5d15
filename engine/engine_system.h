// An engine service that takes part in the frame beside the named ones (UI, animation, camera
// rigs), called in phases by order. Engine code only.
#pragma once

#include "platform/engine/world.h"

namespace sb {

// An engine service that takes part in the frame beside the named ones.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Lower runs first within a phase.
    virtual int order() const { return 0; }
    virtual void OnInputPhase(World&) {}   // step 1, after the backend fed input (UI events)
    virtual void OnUpdatePhase(World&) {}  // after OnFrame, before tweens (animation runs here)
    virtual void OnLatePhase(World&) {}    // after OnLateFrame (the camera rig follows here)
    // Asserts what must hold between frames (indexes, back-pointers); the world calls it after
    // every frame in builds with asserts compiled in, and never otherwise.
    virtual void Validate() const {}
};

}  // namespace sb
