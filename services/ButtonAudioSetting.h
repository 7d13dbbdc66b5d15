// The sound toggle: a click on its button flips the audio manager's mute switch; it shows the icon
// of the state that holds.
// Names fixed by the game's design (keep them letter for letter): ButtonAudioSetting, m_UnMuteObject, m_MuteObject,
// ToggleMute.
#pragma once

#include "platform/engine.h"

class ButtonAudioSetting : public sb::Component {
public:
    sb::GameObject* m_UnMuteObject = nullptr;  // shown while the sound is on
    sb::GameObject* m_MuteObject = nullptr;    // shown while it is muted

    void Refresh();
    void ToggleMute();

protected:
    void OnCreated() override;
    void OnFirstActive() override;
};
