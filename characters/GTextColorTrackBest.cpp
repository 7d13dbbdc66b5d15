/*
 * Recolours the text through its TextColorTween on each score refresh; a score equal to the best
 * keeps m_NormalColor.
 */
#include "characters/GTextColorTrackBest.h"

#include "characters/TextColorTween.h"

void GTextColorTrackBest::OnCreated() { m_TextColor = GetComponent<TextColorTween>(); }

void GTextColorTrackBest::UpdateColor() {
    const PlayerManager* pm = manager();
    if (m_TextColor && pm) m_TextColor->color(pm->score() > pm->best() ? m_NewColor : m_NormalColor);
}
