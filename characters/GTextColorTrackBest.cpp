/*
 * Recolours the text through a TextColorTween, looked up once at creation, whenever the followed
 * score event refreshes it.
 */
#include "characters/GTextColorTrackBest.h"

#include "characters/TextColorTween.h"

void GTextColorTrackBest::OnCreated() {
    m_TextColor = GetComponent<TextColorTween>();
    SB_ASSERT(m_TextColor, "GTextColorTrackBest needs a TextColorTween on its object, added before it");
}

void GTextColorTrackBest::UpdateColor() {
    const PlayerManager* pm = manager();
    // A score equal to the best keeps the normal colour.
    if (pm) m_TextColor->color(pm->score() > pm->best() ? m_NewColor : m_NormalColor);
}
