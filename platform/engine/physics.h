// Physics as the game sees it (rigid bodies, box colliders, layers, raycasts, contacts).
// Skeleton: the physics service fills this in.
#pragma once

#include "platform/engine/core.h"

namespace sb {

class Physics {
public:
    explicit Physics(World& world);
    ~Physics();
    // Engine side: one fixed step of the simulation, then the contact hooks.
    void Simulate(float dt);

private:
    World& world_;
};

}  // namespace sb
