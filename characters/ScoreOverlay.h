// The overlay "Score" above the run screens: pops the score text on every point and, when a new
// run begins from the menu, counts the old score down to the new one.
// Names fixed by the game's design (keep them letter for letter): ScoreOverlay, GOverlay, m_TextScore, m_textScoreRect,
// DoAnimAddScore, AnimScoreToCurrent.
#pragma once

#include "platform/engine.h"
#include "screens/GOverlay.h"

namespace sb {
class Text;
class RectTransform;
}  // namespace sb

class ScoreOverlay : public GOverlay {
public:
    sb::Text* m_TextScore = nullptr;               // carries a GTextScore too
    sb::RectTransform* m_textScoreRect = nullptr;  // what pops

    // The pop of one point: grows by 0.2 from wherever it is (at most 2), then settles back to 1.
    void DoAnimAddScore();
    // Counts the shown number from the present score towards the score of each later frame.
    void AnimScoreToCurrent(float duration);

    bool counting() const { return m_Count.Running(); }

protected:
    void OnFirstActive() override;

private:
    sb::Routine IEAnimScore(float duration);
    sb::RoutineHandle m_Count;
};
