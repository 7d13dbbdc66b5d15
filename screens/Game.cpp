#include "screens/Game.h"

#include "characters/PlayerManager.h"
#include "characters/ScoreOverlay.h"
#include "run/GameManager.h"
#include "screens/GStateManager.h"
#include "screens/GTracker.h"
#include "services/GAdManager.h"
#include "services/GSocialManager.h"

void Game::OnCreated() {
    GState::OnCreated();
    // Registered for the life of the scene: screens are never destroyed.
    if (GameManager* gm = GameManager::instance()) gm->OnLost.Add([this] { OnGameLost(); });
}

void Game::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    m_LostMovePending = false;
    world().time().timeScale = 1;
    const bool fromMenu = Is(stateName, "Menu");
    if (fromMenu || Is(stateName, "TouchToStart"))
        if (GameManager* gm = GameManager::instance()) gm->Run();
    if (fromMenu) {
        if (!m_Manager) return;
        if (m_IsFirstLauch) m_Manager->ShowOverlay("Score", false);
        if (ScoreOverlay* score = m_Manager->GetOverlay<ScoreOverlay>("Score")) score->AnimScoreToCurrent(0.5f);
        if (PlayerManager* pm = PlayerManager::instance()) pm->ResetScore();
    } else if (Is(stateName, "Resume")) {
        if (m_Manager) m_Manager->ShowOverlay("Score", true);
    }
}

void Game::Exit(const char* stateName, bool animated) {
    GState::Exit(stateName, animated);
    if (Is(stateName, "End")) m_IsFirstLauch = false;
}

void Game::OnKeyBack() {
    // A lost run is not paused: its move to the offer or the end comes next.
    if (const GameManager* gm = GameManager::instance(); gm && gm->state == eGameState::GAMEOVER) return;
    if (m_Manager) m_Manager->Popup("Pause");
}

void Game::Tick() {
    GState::Tick();
    if (m_LostMovePending) MoveAfterLoss();
}

void Game::OnFocus(const char* stateName, bool isFocus) {
    if (isFocus) CheckBGM(stateName);
    // A popup over the game screen freezes the game.
    world().time().timeScale = isFocus ? 1.0f : 0.0f;
}

void Game::OnGameLost() {
    GSocialManager* social = GSocialManager::instance();
    auto next = [this] {
        m_LostMovePending = true;
        MoveAfterLoss();
    };
    if (social)
        social->WaitScreenShot(next);
    else
        next();
}

void Game::MoveAfterLoss() {
    // A busy manager drops the move, so it is asked again every frame until one is free: a lost
    // run always reaches the offer or the end, where it is saved and counted.
    if (!m_Manager || m_Manager->isBusy()) return;
    m_LostMovePending = false;
    // The move closes an open popup at once, without giving the focus back, so the time scale
    // the popup froze is restored here (the offer's countdown runs in scaled time).
    world().time().timeScale = 1;
    // Both tested when the move is made, in this order.
    const GAdManager* ads = GAdManager::instance();
    if (GTracker::canContinue && ads && ads->IsVideoReady())
        m_Manager->ConcurrentLoad("Continue");
    else
        m_Manager->ConcurrentLoad("End");
}
