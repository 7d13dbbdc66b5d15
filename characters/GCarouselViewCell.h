// Base of the cells a carousel lays out: one reused scene object per visible slot.
// Names fixed by the game's design (keep them letter for letter): GCarouselViewCell, SetVisible, UpdatePosition.
#pragma once

#include "platform/engine.h"

class GCarouselViewCell : public sb::Component {
public:
    virtual void SetVisible(bool isVisible) { gameObject().SetActive(isVisible); }
    // Nothing: the carousel places its cells through its data source.
    virtual void UpdatePosition(float /*position*/) {}
};
