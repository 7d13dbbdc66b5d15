/*
 * Shows and hides a panel by switching its canvas and playing an animation state. An animated hide
 * only starts the animation; the canvas goes off when the OnHideComplete event comes back through
 * OnAnimationEvent.
 */
#include "screens/GOverlay.h"

#include "platform/trace.h"
#include "platform/ui.h"

void GOverlay::OnCreated() {
    m_Animator = GetComponent<sb::Animator>();
    m_Canvas = GetComponentInChildren<sb::Canvas>(true);
    if (m_ShowByDefault)
        Show(true);
    else
        Hide(false);
}

void GOverlay::Show(bool animated) {
    if (sb::Tracing()) sb::Trace("overlay.shown", {{"name", gameObject().name()}, {"animated", animated}});
    // The canvas goes on first in both cases; an unanimated show then plays the idle state instead
    // of the show animation.
    SetCanvasEnabled(true);
    PlayState(animated ? s_ShowStateHash : s_IdleStateHash);
}

void GOverlay::Hide(bool animated) {
    if (sb::Tracing()) sb::Trace("overlay.hidden", {{"name", gameObject().name()}, {"animated", animated}});
    if (!animated) {
        SetCanvasEnabled(false);
        return;
    }
    SetCanvasEnabled(true);
    PlayState(s_HideStateHash);
}

void GOverlay::OnHideComplete() { SetCanvasEnabled(false); }

bool GOverlay::OnAnimationEvent(std::string_view operation) {
    if (operation == "OnHideComplete") {
        OnHideComplete();
        return true;
    }
    return false;
}

void GOverlay::PlayState(int stateHash) {
    if (m_Animator) m_Animator->Play(stateHash);
}

void GOverlay::SetCanvasEnabled(bool on) {
    if (m_Canvas) m_Canvas->SetEnabled(on);
}
