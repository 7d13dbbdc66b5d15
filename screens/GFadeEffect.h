// The transition effect that fades a full-screen layer in and out.
// Names fixed by the game's design (keep them letter for letter): GFadeEffect, GTransitionEffect, m_CanvasGroup,
// StartProgress, EndProgress, SetProgress.
#pragma once

#include "screens/GTransitionEffect.h"

namespace sb {
class CanvasGroup;
}

class GFadeEffect : public GTransitionEffect {
public:
    sb::CanvasGroup* m_CanvasGroup = nullptr;

    void StartProgress() override;
    void EndProgress() override;
    void SetProgress(float progress) override;

protected:
    void OnCreated() override;
};
