#include "services/GAudioManager.h"

#include "platform/prefs.h"

// ---------------------------------------------------------------------------------------------
// Music players

int IGBGMPlayer::Draw(const GBGMAudioSource& source, int minInclusive, int maxExclusive) const {
    sb::Random& r = m_Random ? *m_Random : source.world().random();
    return r.Range(minInclusive, maxExclusive);
}

GChainBGMPlayer::GChainBGMPlayer(std::vector<sb::AudioClipPtr> clips_, bool randomIndexWhenPlay_)
    : randomIndexWhenPlay(randomIndexWhenPlay_), clips(std::move(clips_)) {}

void GChainBGMPlayer::Play() {
    // A timer at or below zero makes the next Update start a clip at once instead of waiting.
    m_Timer = -1;
    // With 4 clips the random draw gives 0 to 2, so clip 1, 2 or 3 is heard first.
    const int count = static_cast<int>(clips.size());
    // Never the last position, so the first clip heard (the one after it) is never the first.
    m_CurrentIndex = randomIndexWhenPlay && m_Source ? Draw(*m_Source, 0, count - 1) : 0;
}

void GChainBGMPlayer::Update() {
    if (clips.empty() || !m_Source) return;
    if (m_Timer <= 0) {
        // The step comes before the play, and the remainder wraps it: from index 0 of 3 clips the
        // order is 1, 2, 0. A single clip repeats itself.
        m_CurrentIndex = (m_CurrentIndex + 1) % static_cast<int>(clips.size());
        const sb::AudioClipPtr& clip = clips[static_cast<std::size_t>(m_CurrentIndex)];
        m_Source->Play(clip, GAudioManager::kFadeTime);
        // A null clip gets length 0, so the following Update moves on to the next position.
        m_Timer = clip ? clip->length() : 0.0f;
    } else {
        m_Timer -= m_Source->world().time().unscaledDeltaTime;
    }
}

GRandomBGMPlayer::GRandomBGMPlayer(std::vector<sb::AudioClipPtr> clips_) : clips(std::move(clips_)) {}

void GRandomBGMPlayer::Play() {
    if (clips.empty() || !m_Source) return;
    m_Source->Play(RandomClip(), GAudioManager::kFadeTime);
}

sb::AudioClipPtr GRandomBGMPlayer::RandomClip() {
    const int count = static_cast<int>(clips.size());
    if (count == 0 || !m_Source) return nullptr;
    // The draw leaves out the last position; it is reached only by stepping past a repeat.
    int i = Draw(*m_Source, 0, count - 1);
    // With 3 clips the draw gives 0 or 1; a 1 after a 1 becomes 2. With 2 clips the draw is 0 each
    // time, so this step makes them alternate.
    if (count > 1 && i == m_LastIndex) i = (i + 1) % count;
    m_LastIndex = i;
    return clips[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------------------------
// GAudioManager

void GAudioManager::OnCreated() {
    m_Random.Seed(world().seed() ^ 0x6d75736963ull);  // a stream of its own for the same seed
    m_CurrentBGMPlayerIndex = -1;
    InitBGMPlayer();
    LoadSave();
}

void GAudioManager::InitBGMPlayer() {
    m_BGMPlayer.clear();
    m_BGMPlayer.reserve(bgmData.size());
    // One player is added per row, in table order, so a music index means the same in both lists.
    for (const GBGMPlayerData& row : bgmData) {
        std::unique_ptr<IGBGMPlayer> player;
        if (row.type == eGBGMPlayerType::Random)
            player = std::make_unique<GRandomBGMPlayer>(row.clips);
        else
            player = std::make_unique<GChainBGMPlayer>(row.clips, row.randomIndexWhenPlay);
        player->SetSource(m_BGM);
        player->SetRandom(&m_Random);
        m_BGMPlayer.push_back(std::move(player));
    }
}

void GAudioManager::LoadSave() {
    // Only a stored 1 mutes; a missing value leaves the sound on.
    m_IsMute = world().prefs().GetInt(kMuteKey, 0) == 1;
    UpdateVolume();
}

void GAudioManager::ToggleMute() {
    m_IsMute = !m_IsMute;
    world().prefs().SetInt(kMuteKey, m_IsMute ? 1 : 0);
    // Effects started while muted stay unheard (the click of the press that unmutes among them):
    // they are cut before the output is turned up again.
    if (!m_IsMute && m_SFX) m_SFX->Stop();
    UpdateVolume();
}

void GAudioManager::UpdateVolume() { world().audio().SetMasterVolume(m_IsMute ? 0.0f : 1.0f); }

void GAudioManager::OnFrame() {
    if (m_CurrentBGMPlayerIndex < 0 || !m_BGM || !m_BGM->isPlaying()) return;
    if (static_cast<std::size_t>(m_CurrentBGMPlayerIndex) < m_BGMPlayer.size())
        m_BGMPlayer[static_cast<std::size_t>(m_CurrentBGMPlayerIndex)]->Update();
}

// An index outside the tables is a content fault that callers do not make; it is ignored rather
// than read out of bounds.
void GAudioManager::PlayBGM(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_BGMPlayer.size()) return;
    m_CurrentBGMPlayerIndex = index;
    m_BGMPlayer[static_cast<std::size_t>(index)]->Play();
}

void GAudioManager::Pause() {
    if (!m_BGM) return;
    GBGMAudioSource* bgm = m_BGM;
    // The pause waits for the fade to end, so the music does not break off. A Resume during the
    // fade replaces it, and the pending pause is then dropped.
    m_BGM->FadeTo(0, kFadeTime, [bgm] { bgm->Pause(); });
}

void GAudioManager::Stop() {
    if (!m_BGM) return;
    GBGMAudioSource* bgm = m_BGM;
    m_BGM->FadeTo(0, kFadeTime, [bgm] { bgm->Stop(); });
}

void GAudioManager::Resume() {
    if (!m_BGM) return;
    // Un-paused first, so that the source is already running while its volume rises from where the
    // fade left it.
    m_BGM->UnPause();
    m_BGM->FadeTo(1, kFadeTime, nullptr);
}

void GAudioManager::PlaySFX(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sfxData.size()) return;
    const GSFXData& row = sfxData[static_cast<std::size_t>(index)];
    PlaySFX(row.clip, row.volume);
}

void GAudioManager::PlaySFX(sb::AudioClipPtr clip, float volume) {
    if (m_SFX && clip) m_SFX->PlayOneShot(std::move(clip), volume);
}
