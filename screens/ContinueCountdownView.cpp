/*
 * Each frame turns the offer's remaining time into a ring fill and a whole number: with 3.2 of 5
 * seconds left, 0.64 and 4.
 */
#include "screens/ContinueCountdownView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "screens/Continue.h"

void ContinueCountdownView::OnFrame() {
    if (!offer) return;
    // A wait of 0 becomes 1, which keeps the division below defined.
    const float wait = offer->m_WaitTime > 0 ? offer->m_WaitTime : 1;
    const float left = std::max(0.0f, offer->counter());
    if (ring) ring->SetFillAmount(left / wait);
    const int shown = static_cast<int>(std::ceil(left));
    if (number && shown != shownNumber_) {
        shownNumber_ = shown;
        number->SetFormat("{0}", shown);
    }
}
