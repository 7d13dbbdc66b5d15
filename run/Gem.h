// The collectible gem above some track cubes: the character's touch gives one gem and a burst.
// Names fixed by the game's design (keep them letter for letter): Gem, gemParticle.
#pragma once

#include "platform/engine.h"

class Gem : public sb::Component {
public:
    const sb::Template* gemParticle = nullptr;  // a fragment with a physics body

protected:
    void OnTriggerContact(const sb::Contact& contact) override;
};
