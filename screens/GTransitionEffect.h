// The full-screen effect that covers the swap of a transition load: progress 0 is clear, 1 covers.
#pragma once

#include "platform/engine.h"

class GTransitionEffect : public sb::Component {
public:
    float m_Duration = 0.5f;  // seconds of each half, cover and uncover
    float duration() const { return m_Duration; }

    virtual void StartProgress() {}
    virtual void EndProgress() {}
    virtual void SetProgress(float /*progress*/) {}
};
