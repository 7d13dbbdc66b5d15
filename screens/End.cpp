/*
 * On entry shows the stored screenshot, counts the death and saves progress; the buttons then lead
 * to the menu or the share popup.
 */
#include "screens/End.h"

#include "characters/PlayerManager.h"
#include "platform/ui.h"
#include "screens/GStateManager.h"
#include "screens/GTracker.h"
#include "services/GSocialManager.h"

void End::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    if (m_SharePreview)
        if (const GSocialManager* social = GSocialManager::instance())
            m_SharePreview->SetTexture(social->screenshotTexture().get());
    // DisableMenuElement reads this flag to decide whether an element shows.
    GTracker::reachEndscreen = true;
    GTracker::IncreaseDeadCount();
    if (PlayerManager* pm = PlayerManager::instance()) pm->Save();
}

void End::OnButtonMenu() {
    if (m_Manager) m_Manager->TransitionLoad("Menu");
}

void End::OnButtonShare() {
    if (m_Manager) m_Manager->Popup("Share");
}
