#include "characters/GTextScore.h"

#include "platform/ui.h"

void GTextScore::OnCreated() {
    m_Text = GetComponent<sb::Text>();
    if (m_Format.empty()) m_Format = DEFAULT_FORMAT;
}

void GTextScore::OnEnabled() {
    m_Link.Join(&PlayerManager::OnScoreChange, [this] { UpdateText(); });
    UpdateText();
}

void GTextScore::OnDisabled() {
    if (m_IsApplicationQuit)
        m_Link.Drop();
    else
        m_Link.Leave();
}

void GTextScore::UpdateText() {
    const PlayerManager* pm = m_Link.manager();
    if (m_Text && pm) m_Text->SetFormat(m_Format, pm->score());
}
