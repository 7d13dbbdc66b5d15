/*
 * Keeps at most one fade running: asking for the current target again changes nothing, and a new
 * target stops the old fade before starting its own.
 */
#include "characters/TextColorTween.h"

#include <algorithm>

#include "platform/ui.h"

void TextColorTween::SetColor(sb::Color value, float duration) {
    if (value == m_TargetColor) return;
    m_TargetColor = value;
    if (!m_IsInit) {
        m_IsInit = true;
        m_Text->SetColor(value);
        return;
    }
    StopRoutine(m_Fade);
    if (!gameObject().activeInHierarchy()) {
        m_Text->SetColor(m_TargetColor);  // nothing is drawn meanwhile: no fade to show
        return;
    }
    m_Fade = StartRoutine(IEFade(duration));
}

sb::Routine TextColorTween::IEFade(float duration) {
    // Starting from the colour now shown lets a fade that was cut short carry on without a jump.
    const sb::Color from = m_Text->color();
    const sb::Color to = m_TargetColor;
    float counter = 0;
    while (counter < duration) {
        m_Text->SetColor(sb::Color::Lerp(from, to, std::clamp(counter / duration, 0.0f, 1.0f)));
        counter += world().time().deltaTime;
        co_await sb::NextFrame{};
    }
    m_Text->SetColor(m_TargetColor);
}
