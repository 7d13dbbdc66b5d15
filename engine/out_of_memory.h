// Running out of memory ends the program with one line on stderr naming what it was doing ("out
// of memory while starting") and its own exit code, instead of a crash inside whichever library
// asked for the memory first.
#pragma once

namespace sb {

inline constexpr int kOutOfMemoryExitCode = 3;

// What the program is doing, for the line ("starting", "building the game"...): a literal.
void SetActivity(const char* doing);
// Makes a failed allocation of operator new end the program as above.
void InstallOutOfMemoryHandler();
// Writes the line and exits at once (nothing else is allocated on the way).
[[noreturn]] void OutOfMemory();

}  // namespace sb
