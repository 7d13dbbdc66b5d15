// A menu element that shows itself only by condition: once a run of this launch has reached the
// continue or end screen, and/or by the player's new-user flag.
// Names fixed by the game's design (keep them letter for letter): DisableMenuElement, useFirstLauch, isFirstLauch,
// useNewUser, isNewUser, Check, CheckCondition.
#pragma once

#include "platform/engine.h"

class DisableMenuElement : public sb::Component {
public:
    bool useFirstLauch = false;
    bool isFirstLauch = false;  // the value reachEndscreen must have for the element to show
    bool useNewUser = false;
    bool isNewUser = false;  // the element shows when the player's new-user flag differs from it

    // Activates the element's own object exactly when the condition holds.
    void Check();
    bool CheckCondition() const;
};
