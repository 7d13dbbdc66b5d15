// Click feedback on a pressable object: on pointer down (before the click, and whether or not
// the press ends in one) it plays an effect of the audio manager and a light haptic tap.
// Names fixed by the game's design (keep them letter for letter): ButtonClickSound, index, OnPointerDown.
#pragma once

#include "platform/engine.h"

class ButtonClickSound : public sb::Component {
public:
    int index = 0;  // the effect's row in the audio manager's effects table

    void OnPointerDown();

protected:
    void OnCreated() override;
};
