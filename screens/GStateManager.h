// Owns every screen of the game scene: one current screen, at most one popup on top, overlays
// beside them. Five moves change what is shown (Load, ConcurrentLoad, TransitionLoad, Popup,
// ClosePopup); while one of the four animated moves runs the manager is busy and every further
// request, and the back key, is dropped, which keeps screen changes strictly one after another.
// A load onto the current screen is refused with a log line (a swap needs two screens).
// Names fixed by the game's design (keep them letter for letter): GStateManager, m_FristState, m_TransitionEffect,
// m_Shield, m_EmptyShield, m_States, m_Overlays, Popup, isBusy, m_IsBusy, current, m_CurrentState, m_CurrentPopup,
// ClosePopup, ConcurrentLoad, Load, TransitionLoad, ShowOverlay, HideOverlay, ShowAllOverlay, HideAllOverlay,
// GetOverlay, FindOverlayByName, FindStateByName, ChangeColor, ResetState, EnterFirstState, IEPopup, IEClosePopup,
// IEConcurrentLoad, IETrasnitionLoad.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/fields.h"
#include "screens/GOverlay.h"
#include "screens/GState.h"
#include "screens/GTransitionEffect.h"

class GStateManager : public sb::Component {
public:
    // Scene settings.
    std::string m_FristState;
    GTransitionEffect* m_TransitionEffect = nullptr;
    sb::GameObject* m_Shield = nullptr;       // under the open popup, over the screens
    sb::GameObject* m_EmptyShield = nullptr;  // over everything during a transition load
    std::vector<GState*> m_States;
    std::vector<GOverlay*> m_Overlays;

    static constexpr int kPopupSortOrder = 9000;

    // The screens a game can open on: those that need no run in progress and that a player can
    // leave. (Scenes of their own, a demo's or a test's, open on screens of their own.)
    static bool StartScreen(std::string_view s) { return s == "Menu" || s == "Store"; }
    static constexpr sb::FieldList<GStateManager, 1> kFields{
        "GStateManager",
        {{sb::Field<GStateManager>::Text("firstState", &GStateManager::m_FristState, StartScreen, "Menu or Store")}}};

    bool isBusy() const { return m_IsBusy; }
    // The name of the current screen's object ("" when there is none).
    const std::string& current() const;
    GState* currentState() const { return m_CurrentState; }
    GState* currentPopup() const { return m_CurrentPopup; }

    void Popup(std::string_view name);
    void ClosePopup();
    void ConcurrentLoad(std::string_view name);
    void TransitionLoad(std::string_view name);
    void Load(std::string_view name);

    void ShowOverlay(std::string_view name, bool imme);
    void HideOverlay(std::string_view name, bool imme);
    void ShowAllOverlay(bool imme);
    void HideAllOverlay(bool imme);
    template <class T>
    T* GetOverlay(std::string_view name) const {
        return dynamic_cast<T*>(FindOverlayByName(name));
    }

    GState* FindStateByName(std::string_view name) const;
    GOverlay* FindOverlayByName(std::string_view name) const;
    void ChangeColor(const GStateColor& data);

    void ResetState();
    void EnterFirstState();

protected:
    void OnFirstActive() override;
    void OnFrame() override;

private:
    sb::Routine IEPopup(std::string name);
    sb::Routine IEClosePopup();
    sb::Routine IEConcurrentLoad(std::string name);
    sb::Routine IETrasnitionLoad(std::string name);

    // Looks the screen up for a move; an unknown name is a content fault, logged once per name.
    GState* StateForMove(std::string_view name);
    // The same for a swap (the three loads): the current screen is refused with a log line.
    GState* StateForLoad(std::string_view name);
    void ClosePopupAtOnce();
    static void SetSortOrder(GState* state, int order);

    bool m_IsBusy = false;
    GState* m_CurrentState = nullptr;
    GState* m_CurrentPopup = nullptr;
};
