// The visit button: opens the game's social-network page.
// Names fixed by the game's design (keep them letter for letter): GButtonVisit, Visit.
#pragma once

#include "platform/engine.h"

class GButtonVisit : public sb::Component {
public:
    void Visit();
};
