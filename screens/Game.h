// The screen shown while the character runs: starts the run, freezes the game while a popup is
// over it, and after a lost run waits for the screenshot and offers the continue or the end.
// Names fixed by the game's design (keep them letter for letter): Game, GState, m_IsFirstLauch, Enter, Exit, OnKeyBack,
// OnFocus, OnGameLost, OnButtonEnd.
#pragma once

#include "screens/GState.h"

class Game : public GState {
public:
    // True until the game screen is left for the end screen for the first time.
    bool m_IsFirstLauch = true;

    void Enter(const char* stateName, bool animated) override;
    void Exit(const char* stateName, bool animated) override;
    void OnKeyBack() override;
    void OnFocus(const char* stateName, bool isFocus) override;
    void Tick() override;

    // Listener of the run controller's lost event.
    void OnGameLost();
    void OnButtonEnd() { OnGameLost(); }

protected:
    void OnCreated() override;

private:
    // Moves to the offer or the end once the manager is free.
    void MoveAfterLoss();

    bool m_LostMovePending = false;  // the screenshot is ready and the move is still to be made
};
