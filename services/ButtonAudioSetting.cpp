/*
 * Toggles the audio mute on a button click and shows one of two objects to match.
 */
#include "services/ButtonAudioSetting.h"

#include "screens/GButton.h"
#include "services/GAudioManager.h"

void ButtonAudioSetting::OnCreated() {
    if (GButton* button = GetComponent<GButton>()) button->onClick().Add([this] { ToggleMute(); });
}

void ButtonAudioSetting::OnFirstActive() { Refresh(); }

void ButtonAudioSetting::Refresh() {
    const GAudioManager* audio = GAudioManager::instance();
    // Without an audio manager the state counts as not muted.
    const bool muted = audio && audio->IsMute();
    if (m_MuteObject) m_MuteObject->SetActive(muted);
    if (m_UnMuteObject) m_UnMuteObject->SetActive(!muted);
}

void ButtonAudioSetting::ToggleMute() {
    if (GAudioManager* audio = GAudioManager::instance()) audio->ToggleMute();
    // Reads the state back from the manager, so the objects show what really took effect.
    Refresh();
}
