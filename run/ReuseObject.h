// A timed object: when taken from the pool it starts invisible, shrinks away after `aliveTime`
// seconds from the scale its spawner gave it, and returns itself.
// Names fixed by the game's design (keep them letter for letter): ReuseObject, aliveTime.
#pragma once

#include "platform/engine.h"

class ReuseObject : public sb::Component {
public:
    float aliveTime = 2.5f;

protected:
    void OnEnabled() override;
};
