#include "services/GAudioManager.h"

#include "platform/prefs.h"

void GAudioManager::OnCreated() {
    m_CurrentBGMPlayerIndex = -1;
    LoadSave();
}

void GAudioManager::LoadSave() {
    m_IsMute = world().prefs().GetInt(kMuteKey, 0) == 1;
    UpdateVolume();
}

void GAudioManager::ToggleMute() {
    m_IsMute = !m_IsMute;
    world().prefs().SetInt(kMuteKey, m_IsMute ? 1 : 0);
    UpdateVolume();
}

void GAudioManager::UpdateVolume() { world().audio().SetMasterVolume(m_IsMute ? 0.0f : 1.0f); }

void GAudioManager::PlayBGM(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= bgmData.size() || bgmData[index].clips.empty()) {
        sb::Log::Warning("GAudioManager: no music row " + std::to_string(index));
        return;
    }
    m_CurrentBGMPlayerIndex = index;
    if (!m_BGM) return;
    m_BGM->SetClip(bgmData[index].clips.front());
    m_BGM->Play();
}

void GAudioManager::Pause() {
    if (m_BGM) m_BGM->Pause();
}

void GAudioManager::Stop() {
    if (m_BGM) m_BGM->Stop();
}

void GAudioManager::Resume() {
    if (m_BGM) m_BGM->UnPause();
}

void GAudioManager::PlaySFX(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sfxData.size()) {
        sb::Log::Warning("GAudioManager: no sound effect " + std::to_string(index));
        return;
    }
    PlaySFX(sfxData[index].clip, sfxData[index].volume);
}

void GAudioManager::PlaySFX(sb::AudioClipPtr clip, float volume) {
    if (m_SFX && clip) m_SFX->PlayOneShot(std::move(clip), volume);
}
