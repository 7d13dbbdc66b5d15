// The rate button: records that the player rated, then opens this game's store page.
// Names fixed by the game's design (keep them letter for letter): GButtonRate, RateApp.
#pragma once

#include "platform/engine.h"

class GButtonRate : public sb::Component {
public:
    void RateApp();

protected:
    // Listens to the click of the button on the same object.
    void OnCreated() override;
};
