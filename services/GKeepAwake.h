// Keeps the screen on while a run goes on: the character runs (the run state is NORMAL) and the
// game is not paused (the time scale is above 0). The menu, the pause popup, the end of a run and
// the wait for a tap after a continue let the screen dim again as the phone's settings say.
// Names fixed by the game's design: none.
#pragma once

#include "platform/engine.h"

class GKeepAwake : public sb::Component {
protected:
    void OnFrame() override;
};
