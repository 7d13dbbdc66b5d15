/*
 * Rewrites the gem text on each refresh: the balance becomes digits in m_Number, then is shown
 * bare or placed into m_Format.
 */
#include "characters/GTextGem.h"

#include <string_view>

#include "platform/ui.h"

void GTextGem::OnCreated() { m_Text = GetComponent<sb::Text>(); }

void GTextGem::UpdateText() {
    const PlayerManager* pm = manager();
    if (!m_Text || !pm) return;
    sb::FormatTo(m_Number, "{0}", pm->gem());
    if (m_Format.empty())
        m_Text->SetText(m_Number);
    else
        m_Text->SetFormat(m_Format, std::string_view(m_Number));
}
