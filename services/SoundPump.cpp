/*
 * Disabling itself ends the per-frame calls; without a step it idles, enabled.
 */
#include "services/SoundPump.h"

void SoundPump::OnFrame() {
    if (m_Step && m_Step(m_Budget)) SetEnabled(false);
}
