// Calls Check on the menu's conditional elements when the menu's show animation starts (its
// animation event "CheckMenuElements").
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine.h"

class DisableMenuElement;

class MenuElementChecks : public sb::Component {
public:
    std::vector<DisableMenuElement*> elements;

protected:
    bool OnAnimationEvent(std::string_view operation) override;
};
