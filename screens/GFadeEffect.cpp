/*
 * Drives a canvas group found on creation if none was set: progress becomes its alpha,
 * StartProgress makes it interactable and EndProgress undoes that.
 */
#include "screens/GFadeEffect.h"

#include "platform/ui.h"

void GFadeEffect::OnCreated() {
    if (!m_CanvasGroup) m_CanvasGroup = GetComponentInChildren<sb::CanvasGroup>();
}

void GFadeEffect::StartProgress() {
    if (m_CanvasGroup) m_CanvasGroup->SetInteractable(true);
}

void GFadeEffect::EndProgress() {
    if (m_CanvasGroup) m_CanvasGroup->SetInteractable(false);
}

void GFadeEffect::SetProgress(float progress) {
    if (m_CanvasGroup) m_CanvasGroup->SetAlpha(progress);
}
