// The offer of one continue for a rewarded video after a lost run. Its count-down follows the
// game's time and stops while the video plays; at 0 the run ends.
// Names fixed by the game's design (keep them letter for letter): Continue, GState, m_WaitTime, Enter, Tick,
// OnButtonMovie, OnButtonMenu, m_Counter, m_IsWatchVideo, m_Revivie.
#pragma once

#include "platform/fields.h"
#include "screens/GState.h"

class Continue : public GState {
public:
    float m_WaitTime = 5;  // seconds the offer stays open (scene setting)

    static constexpr sb::FieldList<Continue, 1> kFields{
        "Continue", {{sb::Field<Continue>::Float("waitTime", &Continue::m_WaitTime, 0, 600)}}};

    void Enter(const char* stateName, bool animated) override;
    void Tick() override;
    void OnButtonMovie();
    void OnButtonMenu();
    // A tap that no button takes (a key tap: the backdrop takes presses) takes the video, once the
    // offer has come in and while no video plays.
    void OnTap();

    float counter() const { return m_Counter; }
    bool isWatchVideo() const { return m_IsWatchVideo; }

private:
    float m_Counter = 0;
    bool m_Revivie = false;
    bool m_IsWatchVideo = false;
};
