/*
 * Calls the run controller's Continue on entry and keeps its overlay up until Exit; the run itself
 * starts again in Game::Enter, which a tap reaches through ConcurrentLoad.
 */
#include "screens/TouchToStart.h"

#include "run/GameManager.h"
#include "screens/GStateManager.h"

void TouchToStart::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    if (GameManager* gm = GameManager::instance()) gm->Continue();
    if (m_Manager) m_Manager->ShowOverlay("TouchToStart", false);
}

void TouchToStart::Exit(const char* stateName, bool animated) {
    GState::Exit(stateName, animated);
    if (m_Manager) m_Manager->HideOverlay("TouchToStart", false);
}

void TouchToStart::OnKeyBack() {
    if (m_Manager) m_Manager->Popup("Pause");
}

void TouchToStart::OnTap() {
    if (m_Manager) m_Manager->ConcurrentLoad("Game");
}
