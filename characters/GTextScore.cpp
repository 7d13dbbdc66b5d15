/*
 * Writes the score into a Text found at creation, using a fallback format when none is set.
 */
#include "characters/GTextScore.h"

#include "platform/ui.h"

void GTextScore::OnCreated() {
    m_Text = GetComponent<sb::Text>();
    SB_ASSERT(m_Text, "GTextScore needs a Text on its object, added before it");
    if (m_Format.empty()) m_Format = DEFAULT_FORMAT;
}

void GTextScore::UpdateText() {
    const PlayerManager* pm = manager();
    // Without a manager the old text stays.
    if (pm) m_Text->SetFormat(m_Format, pm->score());
}
