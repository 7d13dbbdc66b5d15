// Gives a UI text one colour while the score does not beat the best and another while it does.
#pragma once

#include "characters/PlayerEventLink.h"
#include "platform/engine.h"

class TextColorTween;

class GTextColorTrackBest : public sb::Component {
public:
    sb::Color m_NormalColor{1, 1, 1, 1};
    sb::Color m_NewColor{1, 1, 1, 1};

    void UpdateColor();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnApplicationQuit() override { m_IsApplicationQuit = true; }

private:
    TextColorTween* m_TextColor = nullptr;
    bool m_IsApplicationQuit = false;
    PlayerEventLink m_Link;
};
