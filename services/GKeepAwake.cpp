/*
 * Recomputes the screen's keep-awake flag on each OnFrame.
 */
#include "services/GKeepAwake.h"

#include "run/GameManager.h"

void GKeepAwake::OnFrame() {
    const GameManager* gm = GameManager::instance();
    // Without a GameManager the flag is false.
    sb::Screen::SetKeepAwake(gm && gm->state == eGameState::NORMAL && world().time().timeScale > 0);
}
