// The single component through which the game plays sound: one-shot effects by index from the
// effects table, background music through music players that pick clips and hand them to the
// two-source music player, pause, resume and stop with short fades, and the saved mute switch.
// Names fixed by the game's design (keep them letter for letter): GSFXData, name, clip, volume, eGBGMPlayerType, Play,
// Chain, GBGMPlayerData, collapse, type, clips, randomIndexWhenPlay, IGBGMPlayer, source, Update, GChainBGMPlayer,
// m_CurrentIndex, m_Timer, GRandomBGMPlayer, RandomClip, m_LastIndex, GAudioManager, m_SFX, m_BGM, sfxData, bgmData,
// InitBGMPlayer, LoadSave, IsMute, m_IsMute, ToggleMute, UpdateVolume, PlayBGM, Pause, Stop, Resume, PlaySFX,
// m_CurrentBGMPlayerIndex, m_BGMPlayer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "run/MonoSingleton.h"
#include "services/GAudioDefine.h"
#include "services/GBGMAudioSource.h"

// One row of the effects table.
struct GSFXData {
    std::string name;  // editor label only
    sb::AudioClipPtr clip;
    float volume = 1.0f;
};

enum class eGBGMPlayerType : int { Chain = 0, Random = 1 };

// One music player's settings.
struct GBGMPlayerData {
    std::string name;       // editor label only
    bool collapse = false;  // editor display flag only
    eGBGMPlayerType type = eGBGMPlayerType::Chain;
    std::vector<sb::AudioClipPtr> clips;
    bool randomIndexWhenPlay = false;  // chain players: start from a random position
};

// A music player: picks clips and hands them to the music source.
class IGBGMPlayer {
public:
    virtual ~IGBGMPlayer() = default;
    virtual void SetSource(GBGMAudioSource* source) = 0;
    // The generator its choices draw from; none: the world's.
    void SetRandom(sb::Random* random) { m_Random = random; }
    // Starts this player's music.
    virtual void Play() = 0;
    // Advances; called once per frame while this player is current and music plays.
    virtual void Update() = 0;

protected:
    int Draw(const GBGMAudioSource& source, int minInclusive, int maxExclusive) const;

private:
    sb::Random* m_Random = nullptr;
};

// Plays its clips one after another, going on from the first after the last; each next clip
// cross-fades in once the previous clip's length has elapsed.
class GChainBGMPlayer final : public IGBGMPlayer {
public:
    bool randomIndexWhenPlay;
    std::vector<sb::AudioClipPtr> clips;

    GChainBGMPlayer(std::vector<sb::AudioClipPtr> clips, bool randomIndexWhenPlay);
    GBGMAudioSource* source() const { return m_Source; }
    void SetSource(GBGMAudioSource* source) override { m_Source = source; }
    // Re-arms: the first clip starts on the next Update.
    void Play() override;
    void Update() override;

    int currentIndex() const { return m_CurrentIndex; }
    float timer() const { return m_Timer; }

private:
    GBGMAudioSource* m_Source = nullptr;
    int m_CurrentIndex = 0;
    float m_Timer = -1;
};

// Plays one randomly chosen clip per start, never the same clip twice in a row when it has more.
class GRandomBGMPlayer final : public IGBGMPlayer {
public:
    std::vector<sb::AudioClipPtr> clips;

    explicit GRandomBGMPlayer(std::vector<sb::AudioClipPtr> clips);
    GBGMAudioSource* source() const { return m_Source; }
    void SetSource(GBGMAudioSource* source) override { m_Source = source; }
    void Play() override;
    void Update() override {}
    // The next clip to play.
    sb::AudioClipPtr RandomClip();

    int lastIndex() const { return m_LastIndex; }

private:
    GBGMAudioSource* m_Source = nullptr;
    int m_LastIndex = -1;
};

class GAudioManager : public MonoSingleton<GAudioManager> {
public:
    sb::AudioSource* m_SFX = nullptr;     // every effect plays on it as a one-shot
    GBGMAudioSource* m_BGM = nullptr;     // the music player
    std::vector<GSFXData> sfxData;        // an effect index is a row of this table
    std::vector<GBGMPlayerData> bgmData;  // a music index is a row of this table

    void InitBGMPlayer();
    void LoadSave();
    bool IsMute() const { return m_IsMute; }
    void ToggleMute();
    void UpdateVolume();

    void PlayBGM(int index);
    // Fade out over 0.5 s, then pause / stop; Resume un-pauses and fades back in over 0.5 s.
    void Pause();
    void Stop();
    void Resume();
    void PlaySFX(int index);
    void PlaySFX(sb::AudioClipPtr clip, float volume);

    int currentBGMIndex() const { return m_CurrentBGMPlayerIndex; }
    // The music players' own generator, seeded from the world's seed: which clip plays never
    // shifts the numbers the run draws.
    sb::Random& musicRandom() { return m_Random; }
    const std::vector<std::unique_ptr<IGBGMPlayer>>& players() const { return m_BGMPlayer; }

    static constexpr const char* kMuteKey = "Audio.Mute";
    static constexpr float kFadeTime = 0.5f;

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    std::vector<std::unique_ptr<IGBGMPlayer>> m_BGMPlayer;
    int m_CurrentBGMPlayerIndex = -1;
    bool m_IsMute = false;
    sb::Random m_Random;
};
