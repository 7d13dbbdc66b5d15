/*
 * Writes the score through m_Format, which OnCreated replaces with the default when empty, so
 * UpdateText needs no branch.
 */
#include "characters/GTextScore.h"

#include "platform/ui.h"

void GTextScore::OnCreated() {
    m_Text = GetComponent<sb::Text>();
    if (m_Format.empty()) m_Format = DEFAULT_FORMAT;
}

void GTextScore::UpdateText() {
    const PlayerManager* pm = manager();
    if (m_Text && pm) m_Text->SetFormat(m_Format, pm->score());
}
