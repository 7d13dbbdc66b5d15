// The run state of the run controller: only NORMAL drives the character.
// Names fixed by the game's design (keep them letter for letter): eGameState, NONE, NORMAL, GAMEOVER, TOUCHTOPLAY.
#pragma once

enum class eGameState : int {
    NONE = 0,         // no run: menu, store, new run prepared
    NORMAL = 1,       // the character runs
    GAMEOVER = 2,     // the run is lost
    TOUCHTOPLAY = 3,  // the character stands on the track after a continue and waits for a tap
};
