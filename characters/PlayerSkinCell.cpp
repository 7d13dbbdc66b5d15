/*
 * Shows one skin's character inside a carousel cell. The character is borrowed from the player
 * manager: a change of skin first hands the old one back, then spawns the new one under root.
 * Scrolling only moves the cell's frozen animation.
 */
#include "characters/PlayerSkinCell.h"

#include "characters/PlayerManager.h"
#include "run/Player.h"

void PlayerSkinCell::OnCreated() {
    m_Animator = GetComponent<sb::Animator>();
    SB_ASSERT(m_Animator, "PlayerSkinCell needs an Animator on its object, added before it");
}

Player* PlayerSkinCell::playerComponent() const {
    sb::GameObject* go = player.get();
    return go ? go->GetComponent<Player>() : nullptr;
}

void PlayerSkinCell::CheckAndSpawnPlayer(int index) {
    PlayerManager* pm = PlayerManager::instance();
    if (!pm) return;
    const PlayerSkin& skin = pm->skins[static_cast<std::size_t>(index)];
    // Characters are compared by name, since an instance carries its template's name.
    if (sb::GameObject* shown = player.get(); shown && shown->name() == skin.character->name()) return;
    RemovePlayer();
    sb::GameObject* go = pm->Spawn(skin.character);
    player = go;
    // Parenting comes first: the local values set next are relative to root and clear any
    // placement left from earlier use.
    go->transform().SetParent(root, true);
    go->transform().SetLocalPosition(sb::Vector3::Zero());
    go->transform().SetLocalRotation(sb::Quaternion::Identity());
    go->transform().SetLocalScale(sb::Vector3::One());
    if (Player* p = go->GetComponent<Player>()) {
        // The last skin of the list keeps the look it has, owned or not.
        if (index != static_cast<int>(pm->skins.size()) - 1) p->SetUnLockMaterial(pm->SkinAvaiable(index));
        p->OnStoreDisplay();
    }
}

void PlayerSkinCell::RemovePlayer() {
    sb::GameObject* go = player.get();
    if (!go || m_IsApplicationClose) return;
    PlayerManager* pm = PlayerManager::instance();
    if (!pm) return;
    pm->Despawn(go);
    player = nullptr;
}

void PlayerSkinCell::AnimateToPosition(float pos) {
    m_Animator->Play(s_ScrollStateHas, -1, pos);
    // Zero speed holds the pose at pos; otherwise the state would play on by itself.
    m_Animator->SetSpeed(0);
}
