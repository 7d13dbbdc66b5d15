#include "characters/GTextColorTrackBest.h"

#include "characters/TextColorTween.h"

void GTextColorTrackBest::OnCreated() { m_TextColor = GetComponent<TextColorTween>(); }

void GTextColorTrackBest::OnEnabled() {
    m_Link.Join(&PlayerManager::OnScoreChange, [this] { UpdateColor(); });
    UpdateColor();
}

void GTextColorTrackBest::OnDisabled() {
    if (m_IsApplicationQuit)
        m_Link.Drop();
    else
        m_Link.Leave();
}

void GTextColorTrackBest::UpdateColor() {
    const PlayerManager* pm = m_Link.manager();
    if (m_TextColor && pm) m_TextColor->color(pm->score() > pm->best() ? m_NewColor : m_NormalColor);
}
