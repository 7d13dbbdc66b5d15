#include "characters/GTextTrackBest.h"

#include "platform/ui.h"

void GTextTrackBest::OnCreated() {
    m_Text = GetComponent<sb::Text>();
    if (m_NormalFormat.empty()) m_NormalFormat = DEFAULT_FORMAT;
    if (m_NewFormat.empty()) m_NewFormat = DEFAULT_FORMAT;
}

void GTextTrackBest::OnEnabled() {
    m_Link.Join(&PlayerManager::OnScoreChange, [this] { UpdateText(); });
    UpdateText();
}

void GTextTrackBest::OnDisabled() {
    if (m_IsApplicationQuit)
        m_Link.Drop();
    else
        m_Link.Leave();
}

void GTextTrackBest::UpdateText() {
    const PlayerManager* pm = m_Link.manager();
    if (!m_Text || !pm) return;
    if (pm->score() > pm->best())
        m_Text->SetFormat(m_NewFormat, pm->score());
    else
        m_Text->SetFormat(m_NormalFormat, pm->best());
}
