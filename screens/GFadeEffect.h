// The transition effect that fades a full-screen layer in and out.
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
