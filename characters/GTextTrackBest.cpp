/*
 * Formats either the score or the best on each refresh, choosing by a strict comparison: at 10
 * against 10 the best is shown with m_NormalFormat.
 */
#include "characters/GTextTrackBest.h"

#include "platform/ui.h"

void GTextTrackBest::OnCreated() {
    m_Text = GetComponent<sb::Text>();
    if (m_NormalFormat.empty()) m_NormalFormat = DEFAULT_FORMAT;
    if (m_NewFormat.empty()) m_NewFormat = DEFAULT_FORMAT;
}

void GTextTrackBest::UpdateText() {
    const PlayerManager* pm = manager();
    if (!m_Text || !pm) return;
    if (pm->score() > pm->best())
        m_Text->SetFormat(m_NewFormat, pm->score());
    else
        m_Text->SetFormat(m_NormalFormat, pm->best());
}
