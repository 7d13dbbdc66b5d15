// Tests that open a GL window set this flag: the leak check at exit is then skipped for that test
// process (each test runs in a process of its own), because the GL driver keeps allocations past
// the end of the process from modules it has unloaded by then, and no suppression can name them.
#pragma once

namespace sbtest {
extern bool openedGlWindow;
}
