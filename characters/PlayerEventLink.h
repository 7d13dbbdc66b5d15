// Keeps a HUD text's listener on one of the player manager's change events: joins it when the
// text is enabled and leaves it when disabled, unless the manager is already gone.
#pragma once

#include "characters/PlayerManager.h"
#include "platform/engine.h"

class PlayerEventLink {
public:
    using EventOf = sb::Event<> PlayerManager::*;

    // Joins `event` of the player manager (if there is one) with `handler`; false without one.
    bool Join(EventOf event, sb::Event<>::Handler handler) {
        Leave();
        PlayerManager* pm = PlayerManager::instance();
        if (!pm) return false;
        m_Manager = pm;
        m_Event = event;
        m_Token = (pm->*event).Add(std::move(handler));
        return true;
    }
    void Leave() {
        if (PlayerManager* pm = m_Manager.get(); pm && m_Token) (pm->*m_Event).Remove(m_Token);
        m_Manager = nullptr;
        m_Token = 0;
    }
    // Forgets the listener without touching the manager (the application is quitting).
    void Drop() {
        m_Manager = nullptr;
        m_Token = 0;
    }
    PlayerManager* manager() const { return m_Manager.get(); }

private:
    sb::Ref<PlayerManager> m_Manager;
    EventOf m_Event = nullptr;
    sb::Event<>::Token m_Token = 0;
};
