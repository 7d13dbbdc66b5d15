#include "screens/Menu.h"

#include "platform/ui.h"
#include "run/GameManager.h"
#include "screens/GStateManager.h"
#include "screens/GTracker.h"
#include "services/GAdManager.h"
#include "services/GHapticFeedback.h"
#include "services/GPromoManager.h"

void Menu::OnCreated() {
    GState::OnCreated();
    // These masks are what ResetElement writes back, so they must be read before the store blanks
    // them.
    if (GameLight) m_GameLightMask = GameLight->cullingMask;
    if (const sb::Camera* cam = sb::Camera::main()) m_CameraMask = cam->cullingMask;
}

void Menu::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    ResetElement();
    HandleBanner(stateName);
    HandleInterstitial(stateName);
    HandleOverlay();
    HandleRatePopup(stateName);
    HandlerGameWorld(stateName);
    HandlePromo();
}

void Menu::ResetElement() {
    world().time().timeScale = 1;
    // The store blanks both while it shows its own characters.
    if (GameLight) GameLight->cullingMask = m_GameLightMask;
    if (sb::Camera* cam = sb::Camera::main()) cam->cullingMask = m_CameraMask;
}

void Menu::HandleBanner(const char* stateName) {
    if (Is(stateName, ""))
        if (GAdManager* ads = GAdManager::instance()) ads->ShowBanner();
}

void Menu::HandleInterstitial(const char* stateName) {
    if (Is(stateName, "End"))
        if (GAdManager* ads = GAdManager::instance()) ads->ShowInterstitial();
}

void Menu::HandleOverlay() {
    if (GTracker::reachEndscreen && m_Manager) m_Manager->ShowOverlay("Score", true);
}

void Menu::HandleRatePopup(const char* stateName) {
    if (Is(stateName, "") || Is(stateName, "End") || Is(stateName, "Game")) {
        // Entries from Store neither count nor arm the prompt. If the rate button has been
        // pressed, the entry still counts but canRate stays false.
        canRate = !GTracker::pressRateButton();
        enterGameCount += 1;
    }
}

void Menu::HandlerGameWorld(const char* stateName) {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    if (Is(stateName, "") || Is(stateName, "Store")) {
        gm->CreatePlayer();
    } else if (Is(stateName, "End") || Is(stateName, "Game") || Is(stateName, "TouchToStart")) {
        // From touch to start (through the pause popup) the continued run is given up as well.
        gm->Clear();
        gm->NewRun();
        gm->ResetPlayer();
    }
}

void Menu::HandlePromo() {
    GPromoManager* promo = GPromoManager::instance();
    if (Promo) Promo->SetSprite(promo ? promo->GetSprite() : nullptr);
    if (PromoObject) PromoObject->SetActive(promo && promo->CanVisit());
}

void Menu::OnExitFlash(const char* stateName) {
    GState::OnExitFlash(stateName);
    if (Is(stateName, "Store")) {
        if (GameManager* gm = GameManager::instance()) gm->RemovePlayer();
        if (m_Manager) m_Manager->HideOverlay("Score", true);
    }
}

void Menu::Tick() {
    GState::Tick();
    // The 5th, 10th, 15th ... counted entry, once the manager is free and no other popup is
    // open: a popup that opened first keeps the prompt waiting until it has closed.
    if (canRate && m_Manager && !m_Manager->isBusy() && !m_Manager->currentPopup() && enterGameCount % 5 == 0) {
        canRate = false;
        m_Manager->Popup("Rate");
    }
}

void Menu::OnKeyBack() {
    if (m_Manager) m_Manager->Popup("Exit");
}

void Menu::OnTapToPlay() {
    if (m_Manager && m_Manager->isBusy()) return;
    GTracker::canContinue = true;
    GHapticFeedback::Play(sb::HapticType::LightImpact);
    if (!m_Manager) return;
    m_Manager->ConcurrentLoad("Game");
    // The swing of the camera into the game view goes with the move to the game.
    if (m_Manager->current() == "Game")
        if (GameManager* gm = GameManager::instance()) gm->PlayeGame();
}

void Menu::OnButtonStore() {
    if (m_Manager) m_Manager->TransitionLoad("Store");
}

void Menu::OnButtonCredit() {
    if (m_Manager) m_Manager->Popup("Credit");
}

void Menu::OnButtonSetting() {
    if (m_Manager) m_Manager->Popup("Setting");
}
