// The home screen: every run begins and ends here. Entering it prepares the world for the next
// run, asks for the banner and interstitial, updates the score overlay and the promotion, and
// schedules the rate prompt.
// Names fixed by the game's design (keep them letter for letter): Menu, GState, GameLight, Promo, PromoObject,
// enterGameCount, canRate, Enter, Tick, OnKeyBack, OnExitFlash, OnTapToPlay, OnButtonStore, OnButtonCredit,
// OnButtonSetting, ResetElement, HandleBanner, HandleInterstitial, HandleOverlay, HandleRatePopup, HandlerGameWorld,
// HandlePromo, m_GameLightMask, m_CameraMask.
#pragma once

#include <cstdint>

#include "screens/GState.h"

namespace sb {
class Light;
class Image;
}  // namespace sb

class Menu : public GState {
public:
    sb::Light* GameLight = nullptr;         // the light of the game world
    sb::Image* Promo = nullptr;             // shows the promotion's picture
    sb::GameObject* PromoObject = nullptr;  // the promotion control, shown while a visit is due
    int32_t enterGameCount = 0;             // counted menu entries, for the rate prompt
    bool canRate = false;

    void Enter(const char* stateName, bool animated) override;
    void Tick() override;
    void OnKeyBack() override;
    void OnExitFlash(const char* stateName) override;

    void OnTapToPlay();
    void OnButtonStore();
    void OnButtonCredit();
    void OnButtonSetting();

protected:
    void OnCreated() override;

private:
    void ResetElement();
    void HandleBanner(const char* stateName);
    void HandleInterstitial(const char* stateName);
    void HandleOverlay();
    void HandleRatePopup(const char* stateName);
    void HandlerGameWorld(const char* stateName);
    void HandlePromo();

    uint32_t m_GameLightMask = 0;
    uint32_t m_CameraMask = 0;
};
