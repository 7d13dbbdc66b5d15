// Base of the cells a carousel lays out: one reused scene object per visible slot.
#pragma once

#include "platform/engine.h"

class GCarouselViewCell : public sb::Component {
public:
    virtual void SetVisible(bool isVisible) { gameObject().SetActive(isVisible); }
    // Nothing: the carousel places its cells through its data source.
    virtual void UpdatePosition(float /*position*/) {}
};
