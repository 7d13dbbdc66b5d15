/*
 * Hands taps to the screen's callback unless a popup is open, and makes the enabled area the
 * default target for key taps.
 */
#include "screens/GTouchArea.h"

#include "platform/ui.h"
#include "screens/GStateManager.h"

void GTouchArea::Tap() {
    if (m_Manager && m_Manager->currentPopup()) return;
    if (m_OnTap) m_OnTap();
}

void GTouchArea::FollowScreenOrder(int screenOrder) {
    if (m_Canvas) m_Canvas->SetSortOrder(kSortOrder + screenOrder);
}

void GTouchArea::OnEnabled() { sb::UiSystem::Of(world()).SetDefaultSubmitTarget(&gameObject()); }

void GTouchArea::OnDisabled() {
    sb::UiSystem& ui = sb::UiSystem::Of(world());
    // An area enabled later may have taken the target over, and keeps it.
    if (ui.defaultSubmitTarget() == &gameObject()) ui.SetDefaultSubmitTarget(nullptr);
}
