/*
 * Sets the social manager's screenshot on the image in Enter and requests sharing in OnShow, so
 * the picture is in place first; without that manager both are skipped.
 */
#include "screens/Share.h"

#include "platform/ui.h"
#include "screens/GStateManager.h"
#include "services/GSocialManager.h"

void Share::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    if (m_Image)
        if (const GSocialManager* social = GSocialManager::instance())
            m_Image->SetTexture(social->screenshotTexture().get());
}

void Share::OnShow() {
    GState::OnShow();
    ShareImage();
}

void Share::OnKeyBack() {
    if (m_Manager) m_Manager->ClosePopup();
}

void Share::ShareImage() {
    if (GSocialManager* social = GSocialManager::instance()) social->Share(nullptr);
}
