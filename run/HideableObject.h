// An object that can switch itself off (bound to controls or animation events).
// Names fixed by the game's design (keep them letter for letter): HideableObject, Hide.
#pragma once

#include "platform/engine.h"

class HideableObject : public sb::Component {
public:
    void Hide() { gameObject().SetActive(false); }

protected:
    bool OnAnimationEvent(std::string_view operation) override {
        if (operation != "Hide") return false;
        Hide();
        return true;
    }
};
