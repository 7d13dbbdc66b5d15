// Taps on the play area while the game scene has no screens: the first tap starts play from the
// menu view, taps turn during a run, and after a lost run (progress saved at once) a tap prepares
// the next run in the menu view. Draws the score, best and gems as labels.
#pragma once

#include "platform/engine.h"

class GameManager;

namespace sb::content {

class PlayControl : public Component {
public:
    // Taps of this frame on the play area (pointer presses and tap keys).
    static int TapsThisFrame(const Input& input);

protected:
    void OnFirstActive() override;
    void OnFrame() override;
    void OnGui(Gui& gui) override;
    void OnDisabled() override;

private:
    void Tap();
    GameManager* gm_ = nullptr;
    Event<>::Token lostToken_ = 0;
    char line_[64] = {};
};

}  // namespace sb::content
