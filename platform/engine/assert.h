// Asserts: checks of programmer errors (an index out of range, a stale or null handle where a live
// one is required, an editor reference left unset that a component needs when it first runs).
// They are compiled in when SB_ASSERTS is 1 (the sanitizer preset, where the tests run them) and
// vanish otherwise, condition and all (the release build). A failed assert calls the installed
// handler; the default one logs the failure as an error and aborts. Faults in content and saved
// data are not programmer errors: they are logged once and recovered from (World::LogContentError).
#pragma once

#ifndef SB_ASSERTS
#define SB_ASSERTS 0
#endif

namespace sb {

// Called with the failed condition's text, the message, and where the assert stands. A handler
// that returns lets the code after the assert run on (tests install one that throws instead).
using AssertHandler = void (*)(const char* condition, const char* message, const char* file, int line);
// Installs `handler` (none: the default) and returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);
// Runs the installed handler. Asserts call it; nothing else should.
void AssertFailed(const char* condition, const char* message, const char* file, int line);
// True when the engine was built with its asserts compiled in.
bool AssertsEnabled();

}  // namespace sb

#if SB_ASSERTS
#define SB_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::sb::AssertFailed(#condition, message, __FILE__, __LINE__))
#else
#define SB_ASSERT(condition, message) static_cast<void>(0)
#endif
