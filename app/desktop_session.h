// The program's session in the desktop window.
#pragma once

#include "app/session.h"

namespace sb {

// Runs the session in a window until it ends; returns the process's exit code.
int RunDesktop(Session& session);

}  // namespace sb
