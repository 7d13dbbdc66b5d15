// The single component through which the game plays sound: one-shot effects by index, the music
// instructions of the screens (play by index, pause, stop, resume) and the saved mute switch.
//
// This version plays music directly on one audio source: `PlayBGM(i)` plays the first clip of
// music row i from its start, and pause, stop and resume act at once, without fades or players
// that chain or pick clips. Effects, the mute switch and every call the screens and pickups make
// behave as they will with the full music players.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "run/MonoSingleton.h"

// One row of the effects table.
struct GSFXData {
    std::string name;  // editor label only
    sb::AudioClipPtr clip;
    float volume = 1.0f;
};

enum class eGBGMPlayerType : int { Chain = 0, Random = 1 };

// One music row: the clips of one kind of music.
struct GBGMPlayerData {
    std::string name;  // editor label only
    bool collapse = false;
    eGBGMPlayerType type = eGBGMPlayerType::Chain;
    std::vector<sb::AudioClipPtr> clips;
    bool randomIndexWhenPlay = false;
};

class GAudioManager : public MonoSingleton<GAudioManager> {
public:
    sb::AudioSource* m_SFX = nullptr;  // every effect plays on it as a one-shot
    sb::AudioSource* m_BGM = nullptr;  // the music source
    std::vector<GSFXData> sfxData;
    std::vector<GBGMPlayerData> bgmData;

    void LoadSave();
    bool IsMute() const { return m_IsMute; }
    void ToggleMute();
    void UpdateVolume();

    void PlayBGM(int index);
    void Pause();
    void Stop();
    void Resume();
    void PlaySFX(int index);
    void PlaySFX(sb::AudioClipPtr clip, float volume);

    int currentBGMIndex() const { return m_CurrentBGMPlayerIndex; }

    static constexpr const char* kMuteKey = "Audio.Mute";

protected:
    void OnCreated() override;

private:
    int m_CurrentBGMPlayerIndex = -1;
    bool m_IsMute = false;
};
