// The keeper of the player's progress (score, best, gems, skins) and of the character objects,
// which it parks as deactivated children and reuses by name.
// Names fixed by the game's design (keep them letter for letter): PlayerManager, skins, skin, OnScoreChange,
// OnBestChange, OnGemChange, _scoreOverlay, score, m_Score, best, m_Best, gem, m_Gem, isNewUser, m_IsNewUser,
// SkinAvaiable, GetSkinPrice, ResetScore, IncreaseScore, IncreaseGem, ConsumeGem, success, fail, UnlockSkin, SetSkin,
// LoadSave, Save, SpawnMain, Spawn, go, DeSpawnMain, Despawn, FindOrInstantiate, m_Ingame.
#pragma once

#include <cstdint>
#include <vector>

#include "characters/PlayerSkin.h"
#include "platform/engine.h"
#include "platform/function.h"
#include "run/MonoSingleton.h"

class ScoreOverlay;

class PlayerManager : public MonoSingleton<PlayerManager> {
public:
    std::vector<PlayerSkin> skins;
    sb::Event<> OnScoreChange;
    sb::Event<> OnBestChange;
    sb::Event<> OnGemChange;
    int skin = 0;
    // The score pop of every score increase; none until the screens provide the overlay.
    ScoreOverlay* _scoreOverlay = nullptr;

    int score() const { return m_Score; }
    int best() const { return m_Best; }
    int gem() const { return m_Gem; }
    bool isNewUser() const { return m_IsNewUser; }
    // Each setter stores the value and raises its event, also when the value did not change.
    void SetScore(int v);
    void SetBest(int v);
    void SetGem(int v);

    bool SkinAvaiable(int index) const;
    int GetSkinPrice(int index) const;

    void ResetScore();
    void IncreaseScore(int amount);
    void IncreaseGem(int amount);
    using Action = sb::InplaceFunction<void()>;
    void ConsumeGem(int amount, const Action& success = nullptr, const Action& fail = nullptr);
    void UnlockSkin(int index);
    void SetSkin(int index);
    void LoadSave();
    void Save();

    sb::GameObject* SpawnMain();
    template <class T>
    T* SpawnMain() {
        sb::GameObject* go = SpawnMain();
        return go ? go->GetComponent<T>() : nullptr;
    }
    void DeSpawnMain();
    sb::GameObject* Spawn(const sb::Template* tmpl);
    void Despawn(sb::GameObject* obj);
    sb::GameObject* FindOrInstantiate(const sb::Template* tmpl);

    sb::GameObject* ingame() const { return m_Ingame.get(); }

protected:
    void OnCreated() override;

private:
    int32_t m_Score = 0;
    int32_t m_Best = 0;
    int32_t m_Gem = 0;
    bool m_IsNewUser = true;
    sb::Ref<sb::GameObject> m_Ingame;
};
