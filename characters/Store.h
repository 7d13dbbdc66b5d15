// The store screen: the skins stand on the carousel; the centred one is bought with gems when it
// is locked or chosen for the next run when it is owned; left and right step through them; a
// rewarded video pays free gems. It is the carousel's data source and delegate.
// Names fixed by the game's design (keep them letter for letter): Store, IGCarauselDelegate, m_SelectButton,
// m_BuyButton, m_PriceText, m_Carousel, m_LeftButton, m_RightButton, m_GameLight, m_Background, btnVideo,
// btnVideoShadow, btnBuyShadow, index, m_Index, Enter, Tick, OnKeyBack, OnButtonBuy, OnButtonPlay, OnButtonLeft,
// OnButtonRight, FreeGemClicked, UpdateUI, NumberOfCell, ClearCell, UpdateCellPosition, UpdateCellContent,
// OnCenterIndexChange.
#pragma once

#include "characters/GCarouselView.h"
#include "characters/IGCarauselDataSource.h"
#include "characters/IGCarauselDelegate.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/GButton.h"
#include "screens/GState.h"

class Store : public GState, public IGCarauselDataSource, public IGCarauselDelegate {
public:
    // Editor settings.
    sb::GameObject* m_SelectButton = nullptr;
    GButton* m_BuyButton = nullptr;
    sb::Text* m_PriceText = nullptr;
    GCarouselView* m_Carousel = nullptr;
    sb::GameObject* m_LeftButton = nullptr;
    sb::GameObject* m_RightButton = nullptr;
    sb::Light* m_GameLight = nullptr;
    sb::GameObject* m_Background = nullptr;
    GButton* btnVideo = nullptr;
    sb::Shadow* btnVideoShadow = nullptr;
    sb::Shadow* btnBuyShadow = nullptr;

    static constexpr sb::Color kActiveShadow{185 / 255.0f, 50 / 255.0f, 50 / 255.0f, 0.7f};
    static constexpr sb::Color kInactiveShadow{130 / 255.0f, 130 / 255.0f, 130 / 255.0f, 0.7f};

    int index() const { return m_Index; }

    void Enter(const char* stateName, bool animated) override;
    void Tick() override;
    void OnKeyBack() override;

    void OnButtonBuy();
    void OnButtonPlay();
    void OnButtonLeft();
    void OnButtonRight();
    void FreeGemClicked();
    void UpdateUI();

    int NumberOfCell(GCarouselView& carousel) override;
    void ClearCell(GCarouselView& carousel, GCarouselViewCell& cell) override;
    void UpdateCellPosition(GCarouselView& carousel, GCarouselViewCell& cell, float pos) override;
    void UpdateCellContent(GCarouselView& carousel, GCarouselViewCell& cell, int index) override;
    void OnCenterIndexChange(GCarouselView& carousel, int index) override;

private:
    static void SetShadow(sb::Shadow* shadow, bool interactable);
    int m_Index = 0;
};
