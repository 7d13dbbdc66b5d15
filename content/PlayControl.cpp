/*
 * Turns taps into steps of the run, chosen by the game manager's state, and draws the progress as
 * labels. First activation fetches the manager, creates the player and subscribes to the loss
 * event; OnDisabled uses the stored token to unsubscribe. Without a game manager, taps and drawing
 * do nothing.
 */
#include "content/PlayControl.h"

#include <cstdio>

#include "characters/PlayerManager.h"
#include "content/sounds.h"
#include "run/GameManager.h"
#include "services/GAudioManager.h"

namespace sb::content {

namespace {
void Music(int row) {
    if (GAudioManager* audio = GAudioManager::instance()) audio->PlayBGM(row);
}
}  // namespace

void PlayControl::OnFirstActive() {
    Music(music::kMenu);
    gm_ = GameManager::instance();
    if (!gm_) return;
    gm_->CreatePlayer();
    // The run's progress is kept the moment it is lost, like the end of a run on the screens.
    lostToken_ = gm_->OnLost.Add([] {
        if (PlayerManager* pm = PlayerManager::instance()) pm->Save();
    });
}

void PlayControl::OnDisabled() {
    if (gm_ && lostToken_) gm_->OnLost.Remove(lostToken_);
    // Zero marks the subscription as gone, so a second disable removes nothing.
    lostToken_ = 0;
}

void PlayControl::Tap() {
    if (!gm_) return;
    switch (gm_->state) {
        case eGameState::NONE:
            // The score is cleared by the tap that starts play, not by the one that prepares the
            // run after a loss.
            if (PlayerManager* pm = PlayerManager::instance()) pm->ResetScore();
            gm_->PlayeGame();
            Music(music::kGame);
            break;
        case eGameState::NORMAL:
        case eGameState::TOUCHTOPLAY:
            gm_->TouchHandler();
            break;
        case eGameState::GAMEOVER:
            // This tap does not start play: PlayeGame is left to a later tap in state NONE.
            gm_->Clear();
            gm_->NewRun();
            gm_->ResetPlayer();
            Music(music::kMenu);
            break;
    }
}

void PlayControl::OnGui(Gui& gui) {
    const PlayerManager* pm = PlayerManager::instance();
    if (!pm || !gm_) return;
    const float w = static_cast<float>(Screen::width());
    GuiStyle big;
    big.fontSize = 56;
    big.alignment = TextAnchor::UpperCenter;
    std::snprintf(line_, sizeof line_, "%d", pm->score());
    gui.DrawLabel({0, 40, w, 70}, line_, big);
    GuiStyle small;
    small.fontSize = 20;
    std::snprintf(line_, sizeof line_, "BEST %d", pm->best());
    gui.DrawLabel({16, 12, w / 2, 28}, line_, small);
    small.alignment = TextAnchor::UpperRight;
    std::snprintf(line_, sizeof line_, "GEMS %d", pm->gem());
    // The width is 16 short of the half screen, which mirrors the left label's margin: at width
    // 800 the label spans 400 to 784.
    gui.DrawLabel({w / 2, 12, w / 2 - 16, 28}, line_, small);
    const char* hint = gm_->state == eGameState::NONE       ? "TAP TO PLAY"
                       : gm_->state == eGameState::GAMEOVER ? "TAP TO TRY AGAIN"
                                                            : nullptr;
    if (hint) {
        GuiStyle h;
        h.fontSize = 28;
        h.alignment = TextAnchor::MiddleCenter;
        gui.DrawLabel({0, static_cast<float>(Screen::height()) * 0.7f, w, 40}, hint, h);
    }
}

}  // namespace sb::content
