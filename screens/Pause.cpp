#include "screens/Pause.h"

#include "screens/GStateManager.h"

void Pause::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    if (m_Manager) m_Manager->HideOverlay("Score", true);
}

void Pause::OnKeyBack() {
    if (!m_Manager) return;
    const std::string& under = m_Manager->current();
    if (under == "Game")
        m_Manager->Load("Resume");  // closes this popup at once
    else if (under == "TouchToStart" && !m_Manager->isBusy()) {
        // Entering the popup hid the score; the run goes on from here, so it shows again.
        m_Manager->ShowOverlay("Score", true);
        m_Manager->ClosePopup();
    }
}

void Pause::OnButtonMenu() {
    if (m_Manager) m_Manager->TransitionLoad("Menu");
}
