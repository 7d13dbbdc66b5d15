/*
 * Runs the offer of one continue. Enter restarts the count-down and clears the flags, Tick spends
 * the time and asks the manager for the next state, and the button handlers start the video or
 * give up the offer.
 */
#include "screens/Continue.h"

#include "characters/PlayerManager.h"
#include "screens/GStateManager.h"
#include "screens/GTracker.h"
#include "services/GAdManager.h"

void Continue::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    m_Counter = m_WaitTime;
    m_Revivie = false;
    m_IsWatchVideo = false;
    GTracker::reachEndscreen = true;
    if (PlayerManager* pm = PlayerManager::instance()) pm->Save();
}

void Continue::Tick() {
    GState::Tick();
    if (!m_Manager) return;
    // Tested ahead of the count-down, so an earned continue wins over an offer that has no time
    // left.
    if (m_Revivie) {
        m_Revivie = false;
        GTracker::canContinue = false;
        m_Manager->ConcurrentLoad("TouchToStart");
        return;
    }
    if (m_IsWatchVideo) return;
    m_Counter -= world().time().deltaTime;
    // Asked again every frame until the manager takes it.
    if (m_Counter <= 0) m_Manager->ConcurrentLoad("End");
}

void Continue::OnButtonMovie() {
    m_Revivie = false;
    // Set before ShowVideo, so a callback that fires inside that call is not overwritten
    // afterwards.
    m_IsWatchVideo = true;
    GAdManager* ads = GAdManager::instance();
    if (!ads) {
        m_IsWatchVideo = false;
        return;
    }
    // The callbacks only set flags; the move happens in the next Tick.
    ads->ShowVideo(
        [this](std::string_view, int) {
            m_Revivie = true;
            m_IsWatchVideo = false;
        },
        [this] { m_IsWatchVideo = false; });
}

void Continue::OnTap() {
    if ((m_Manager && m_Manager->isBusy()) || m_IsWatchVideo) return;
    OnButtonMovie();
}

void Continue::OnButtonMenu() {
    if (m_Manager) m_Manager->ConcurrentLoad("End");
}
