/*
 * The back key and Close both end in the manager's ClosePopup.
 */
#include "screens/GPopup.h"

#include "screens/GStateManager.h"

void GPopup::OnKeyBack() {
    if (m_Manager) m_Manager->ClosePopup();
}

void GPopup::Close() {
    if (m_Manager) m_Manager->ClosePopup();
}
