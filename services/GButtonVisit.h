// The visit button: opens the game's social-network page.
#pragma once

#include "platform/engine.h"

class GButtonVisit : public sb::Component {
public:
    void Visit();
};
