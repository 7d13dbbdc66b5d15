// Fades the colour of a UI text towards the colour last asked for; the first colour is set at once.
// Names fixed by the game's design (keep them letter for letter): TextColorTween, m_Text, color, SetColor,
// m_TargetColor, m_IsInit.
#pragma once

#include "platform/engine.h"

namespace sb {
class Text;
}

class TextColorTween : public sb::Component {
public:
    sb::Text* m_Text = nullptr;  // scene setting

    // SetColor(value, 0.5).
    void color(sb::Color value) { SetColor(value, 0.5f); }
    void SetColor(sb::Color value, float duration);

    sb::Color targetColor() const { return m_TargetColor; }
    bool isInit() const { return m_IsInit; }

protected:
    void OnFirstActive() override { SB_ASSERT(m_Text, "TextColorTween needs m_Text set"); }

private:
    sb::Routine IEFade(float duration);

    sb::Color m_TargetColor{0, 0, 0, 0};
    bool m_IsInit = false;
    sb::RoutineHandle m_Fade;
};
