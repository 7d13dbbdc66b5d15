// Gives a UI text one colour while the score does not beat the best and another while it does.
// Names fixed by the game's design (keep them letter for letter): GTextColorTrackBest, m_NormalColor, m_NewColor,
// m_TextColor.
#pragma once

#include "characters/PlayerEventLink.h"
#include "platform/engine.h"

class TextColorTween;

class GTextColorTrackBest : public PlayerEventFollower {
public:
    GTextColorTrackBest() : PlayerEventFollower(&PlayerManager::OnScoreChange) {}
    sb::Color m_NormalColor{1, 1, 1, 1};
    sb::Color m_NewColor{1, 1, 1, 1};

    void UpdateColor();

protected:
    void OnCreated() override;
    void Refresh() override { UpdateColor(); }

private:
    TextColorTween* m_TextColor = nullptr;
};
