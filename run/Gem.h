// The collectible gem above some track cubes: the character's touch gives one gem and a burst.
#pragma once

#include "platform/engine.h"

class Gem : public sb::Component {
public:
    const sb::Template* gemParticle = nullptr;  // a fragment with a physics body

protected:
    void OnTriggerContact(const sb::Contact& contact) override;
};
