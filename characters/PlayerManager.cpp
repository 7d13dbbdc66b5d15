#include "characters/PlayerManager.h"

#include <cstdio>
#include <string>

#include "characters/ScoreOverlay.h"
#include "platform/engine/assert.h"
#include "platform/prefs.h"
#include "services/GPGSIds.h"
#include "services/GooglePlayerServiceMgr.h"

namespace {

// "SKIN_" followed by the index in decimal, without a sign or leading zeros.
struct SkinKey {
    // Five prefix characters, at most eleven for a 32-bit int and the terminator make 17, so the
    // key is not cut short.
    char text[24];
    explicit SkinKey(int index) { std::snprintf(text, sizeof text, "SKIN_%d", index); }
    operator std::string_view() const { return text; }
};

sb::Prefs& Store(const sb::Component& c) { return c.world().prefs(); }

}  // namespace

void PlayerManager::OnCreated() { LoadSave(); }

void PlayerManager::SetScore(int v) {
    m_Score = v;
    OnScoreChange.Raise();
}
void PlayerManager::SetBest(int v) {
    m_Best = v;
    OnBestChange.Raise();
}
void PlayerManager::SetGem(int v) {
    m_Gem = v;
    OnGemChange.Raise();
}

bool PlayerManager::SkinAvaiable(int index) const {
    // Skin 0 is owned without any stored key, which also makes it a valid fallback in LoadSave.
    if (index == 0) return true;
    return Store(*this).GetInt(SkinKey(index), 0) == 1;
}

int PlayerManager::GetSkinPrice(int index) const {
    SB_ASSERT(index >= 0 && static_cast<std::size_t>(index) < skins.size(), "skin index outside the skin list");
    return skins[static_cast<std::size_t>(index)].price;
}

void PlayerManager::ResetScore() { SetScore(0); }

void PlayerManager::IncreaseScore(int amount) {
    // The sum stops at the int limit instead of wrapping, so a huge score cannot turn negative and
    // lose to the best.
    SetScore(sb::SaturatingAdd(m_Score, amount));
    // The overlay is a screen's; scenes without screens have none, and the score still counts.
    if (_scoreOverlay) _scoreOverlay->DoAnimAddScore();
}

void PlayerManager::IncreaseGem(int amount) { SetGem(sb::SaturatingAdd(m_Gem, amount)); }

void PlayerManager::ConsumeGem(int amount, const Action& success, const Action& fail) {
    // Spending the exact balance succeeds: 50 gems cover a price of 50 and leave 0.
    if (m_Gem >= amount) {
        SetGem(m_Gem - amount);
        // Stored before the success callback runs, so a purchase is already paid for on disk or in
        // the store's memory when the callback acts. Gems gained through IncreaseGem wait for
        // Save.
        Store(*this).SetInt("GEM", m_Gem);
        if (success) success();
    } else if (fail) {
        fail();
    }
}

void PlayerManager::UnlockSkin(int index) { Store(*this).SetInt(SkinKey(index), 1); }

void PlayerManager::SetSkin(int index) {
    SB_ASSERT(index >= 0 && static_cast<std::size_t>(index) < skins.size(), "skin index outside the skin list");
    if (index == skin) return;
    skin = index;
    Store(*this).SetInt("SKIN", index);
}

void PlayerManager::LoadSave() {
    sb::Prefs& p = Store(*this);
    // A balance or a best score is never negative: a stored one (edited by hand, or written by a
    // build that let the counter wrap) reads as 0.
    std::string negative;
    const auto counter = [&](const char* key) {
        const int v = p.GetInt(key, 0);
        if (v >= 0) return v;
        negative += negative.empty() ? key : std::string(", ") + key;
        return 0;
    };
    SetBest(counter("BEST"));
    SetGem(counter("GEM"));
    if (!negative.empty()) sb::Log::Warning("Progress: negative " + negative + " in the store, read as 0");
    skin = p.GetInt("SKIN", 0);
    // A stored selection outside the list (the list shrank) or of a skin not owned (a store edited
    // by hand) falls back to the skin everyone owns; the stored value is kept.
    if (!skins.empty() && (skin < 0 || skin >= static_cast<int>(skins.size()) || !SkinAvaiable(skin))) {
        sb::Log::Warning("Progress: the stored SKIN " + std::to_string(skin) +
                         " is not an owned skin of the list; skin 0 is used");
        skin = 0;
    }
    m_IsNewUser = p.GetInt("NEW_USER", 1) == 1;
}

void PlayerManager::Save() {
    m_IsNewUser = false;
    // Must come before the writes below, which store m_Best; a score that only equals the best
    // raises no OnBestChange.
    if (m_Score > m_Best) SetBest(m_Score);
    GooglePlayerServiceMgr::AddScoreToLeaderboard(GPGSIds::leaderboard_high_score, static_cast<int64_t>(m_Score));
    sb::Prefs& p = Store(*this);
    p.SetInt("BEST", m_Best);
    p.SetInt("GEM", m_Gem);
    p.SetInt("NEW_USER", 0);
}

sb::GameObject* PlayerManager::SpawnMain() {
    // Indexes without a check, so the skin list must be filled and `skin` must lie inside it.
    sb::GameObject* go = Spawn(skins[static_cast<std::size_t>(skin)].character);
    m_Ingame = go;
    return go;
}

void PlayerManager::DeSpawnMain() {
    if (sb::GameObject* go = m_Ingame.get()) Despawn(go);
    m_Ingame = nullptr;
}

sb::GameObject* PlayerManager::Spawn(const sb::Template* tmpl) {
    sb::GameObject* go = FindOrInstantiate(tmpl);
    // Leaving this object's children takes the instance out of FindOrInstantiate's search, so a
    // character in use is not handed out twice.
    go->transform().SetParent(nullptr, true);
    go->SetActive(true);
    return go;
}

void PlayerManager::Despawn(sb::GameObject* obj) {
    // Becoming a child again is what makes the object available to a later Spawn.
    obj->transform().SetParent(&transform(), true);
    obj->SetActive(false);
}

sb::GameObject* PlayerManager::FindOrInstantiate(const sb::Template* tmpl) {
    const sb::Transform& self = transform();
    for (std::size_t i = 0; i < self.childCount(); ++i) {
        sb::GameObject& child = self.GetChild(i)->gameObject();
        if (child.name() == tmpl->name()) return &child;
    }
    sb::GameObject& go = world().Instantiate(*tmpl);
    // The search above matches on name, so the instance must carry exactly its template's name to
    // be found again once parked.
    go.SetName(tmpl->name());
    return &go;
}
