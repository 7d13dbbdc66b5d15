// The program's session in the desktop window.
#pragma once

#include <memory>

#include "app/session.h"

namespace sb {

// Runs the session in a window until it ends; returns the process's exit code. A run the player
// chooses to watch on the online leaderboard's screen ends the session, plays in the window, and
// a new session starts the game again.
int RunDesktop(std::unique_ptr<Session> session);

}  // namespace sb
