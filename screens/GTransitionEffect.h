// The full-screen effect that covers the swap of a transition load: progress 0 is clear, 1 covers.
// Names fixed by the game's design (keep them letter for letter): GTransitionEffect, m_Duration, duration,
// StartProgress, EndProgress, SetProgress.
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
