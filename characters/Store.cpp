#include "characters/Store.h"

#include "characters/PlayerManager.h"
#include "characters/PlayerSkinCell.h"
#include "run/Player.h"
#include "screens/GStateManager.h"
#include "services/GAdManager.h"

void Store::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    PlayerManager* pm = PlayerManager::instance();
    if (m_Carousel) {
        if (pm) m_Carousel->ScrollTo(pm->skin, 0);
        m_Carousel->Init();
    }
    if (m_Background) m_Background->SetActive(true);
    // The game world is neither lit nor drawn while the store shows its own stage.
    if (m_GameLight) m_GameLight->cullingMask = 0;
    if (sb::Camera* cam = sb::Camera::main()) cam->cullingMask = 0;
}

void Store::Tick() {
    // The video button follows the rewarded video's readiness every frame.
    if (btnVideo) {
        const GAdManager* ads = GAdManager::instance();
        const bool ready = ads && ads->IsVideoReady();
        btnVideo->SetInteractable(ready);
        SetShadow(btnVideoShadow, ready);
    }
    const sb::Input& input = world().input();
    // The arrow keys and the gamepad's shoulders, d-pad and stick step like the buttons.
    if (input.GetKeyDown(sb::Key::Left) || input.GetKeyDown(sb::Key::GamepadLeft)) OnButtonLeft();
    if (input.GetKeyDown(sb::Key::Right) || input.GetKeyDown(sb::Key::GamepadRight)) OnButtonRight();
}

void Store::OnKeyBack() {
    GState::OnKeyBack();
    if (m_Manager) m_Manager->TransitionLoad("Menu");
}

void Store::OnButtonBuy() {
    PlayerManager* pm = PlayerManager::instance();
    if (!pm) return;
    const int price = pm->GetSkinPrice(m_Index);
    pm->ConsumeGem(price, [this, pm] {
        pm->UnlockSkin(m_Index);
        UpdateUI();
        if (m_Carousel)
            if (Player* p = m_Carousel->GetPlayerByID(m_Index)) p->SetUnLockMaterial(true);
    });
}

void Store::OnButtonPlay() {
    if (PlayerManager* pm = PlayerManager::instance()) pm->SetSkin(m_Index);
    if (m_Manager) m_Manager->TransitionLoad("Menu");
}

void Store::OnButtonLeft() {
    if (m_Carousel && !m_Carousel->dragging()) m_Carousel->ScrollOffset(-1);
}

void Store::OnButtonRight() {
    if (m_Carousel && !m_Carousel->dragging()) m_Carousel->ScrollOffset(1);
}

void Store::FreeGemClicked() {
    GAdManager* ads = GAdManager::instance();
    if (!ads) return;
    // The reward's type and amount are the network's; the store pays its own 25, kept in memory
    // until the next save.
    ads->ShowVideo(
        [this](const std::string&, int) {
            if (PlayerManager* pm = PlayerManager::instance()) pm->IncreaseGem(25);
            UpdateUI();
        },
        [] {});
}

void Store::SetShadow(sb::Shadow* shadow, bool interactable) {
    if (shadow) shadow->SetEffectColor(interactable ? kActiveShadow : kInactiveShadow);
}

void Store::UpdateUI() {
    PlayerManager* pm = PlayerManager::instance();
    if (!pm) return;
    if (pm->SkinAvaiable(m_Index)) {
        if (m_SelectButton) m_SelectButton->SetActive(true);
        if (m_BuyButton) m_BuyButton->gameObject().SetActive(false);
    } else {
        const int price = pm->GetSkinPrice(m_Index);
        if (m_SelectButton) m_SelectButton->SetActive(false);
        if (m_BuyButton) {
            m_BuyButton->gameObject().SetActive(true);
            const bool affordable = pm->gem() >= price;
            m_BuyButton->SetInteractable(affordable);
            SetShadow(btnBuyShadow, affordable);
        }
        if (m_PriceText) m_PriceText->SetFormat("{0}", price);
    }
    const int count = static_cast<int>(pm->skins.size());
    if (m_LeftButton) m_LeftButton->SetActive(m_Index > 0);
    if (m_RightButton) m_RightButton->SetActive(m_Index < count - 1);
}

int Store::NumberOfCell(GCarouselView&) {
    PlayerManager* pm = PlayerManager::instance();
    return pm ? static_cast<int>(pm->skins.size()) : 0;
}

void Store::ClearCell(GCarouselView&, GCarouselViewCell& cell) { static_cast<PlayerSkinCell&>(cell).RemovePlayer(); }

void Store::UpdateCellPosition(GCarouselView&, GCarouselViewCell& cell, float pos) {
    static_cast<PlayerSkinCell&>(cell).AnimateToPosition(pos);
}

void Store::UpdateCellContent(GCarouselView&, GCarouselViewCell& cell, int index) {
    static_cast<PlayerSkinCell&>(cell).CheckAndSpawnPlayer(index);
}

void Store::OnCenterIndexChange(GCarouselView& carousel, int index) {
    // A hard pull past either end can round to an item beyond the list; the centred skin stays
    // the end one rather than an index that names no skin.
    const int count = NumberOfCell(carousel);
    if (index < 0 || index >= count) return;
    m_Index = index;
    UpdateUI();
}
