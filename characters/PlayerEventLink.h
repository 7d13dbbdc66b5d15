// The HUD texts' listener plumbing. PlayerEventLink keeps one listener on one of the player
// manager's change events; PlayerEventFollower is the base of a HUD text that follows one event:
// it joins when enabled (and refreshes at once), leaves when disabled, and only forgets the
// listener when the application quits (the manager may already be gone then).
// Names fixed by the game's design (keep them letter for letter): m_IsApplicationQuit.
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

class PlayerEventFollower : public sb::Component {
protected:
    explicit PlayerEventFollower(PlayerEventLink::EventOf event) : m_Event(event) {}
    // Brings the text up to date with the manager: on joining and on every change of the event.
    virtual void Refresh() = 0;
    // The manager followed; none while disabled or without one.
    const PlayerManager* manager() const { return m_Link.manager(); }

    void OnEnabled() override {
        m_Link.Join(m_Event, [this] { Refresh(); });
        Refresh();
    }
    void OnDisabled() override {
        if (m_IsApplicationQuit)
            m_Link.Drop();
        else
            m_Link.Leave();
    }
    void OnApplicationQuit() override { m_IsApplicationQuit = true; }

    bool m_IsApplicationQuit = false;

private:
    PlayerEventLink::EventOf m_Event;
    PlayerEventLink m_Link;
};
