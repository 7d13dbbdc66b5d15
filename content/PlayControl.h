// Taps on the play area while the game scene has no screens: the first tap starts play from the
// menu view, taps turn during a run, and after a lost run (progress saved at once) a tap prepares
// the next run in the menu view. The play area's touch area calls Tap from the UI system's input
// phase, so a turn is in place before the frame's physics steps. Plays the menu music in the
// menu view and the game music during a run. Draws the score, best and gems.
#pragma once

#include "platform/engine.h"

class GameManager;

namespace sb::content {

class PlayControl : public Component {
public:
    // One tap on the play area.
    void Tap();

protected:
    void OnFirstActive() override;
    void OnGui(Gui& gui) override;
    void OnDisabled() override;

private:
    GameManager* gm_ = nullptr;
    Event<>::Token lostToken_ = 0;
    char line_[64] = {};
};

}  // namespace sb::content
