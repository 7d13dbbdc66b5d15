// The assert handler: the default logs the failure and aborts; tests install their own.
#include "platform/engine/assert.h"

#include <cstdlib>
#include <string>

#include "platform/engine/log.h"

namespace sb {

namespace {

void LogAndAbort(const char* condition, const char* message, const char* file, int line) {
    Log::Error(std::string("Assert failed: ") + message + " (" + condition + ") at " + file + ":" +
               std::to_string(line));
    std::abort();
}

AssertHandler g_handler = LogAndAbort;

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    const AssertHandler previous = g_handler;
    g_handler = handler ? handler : LogAndAbort;
    return previous;
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    g_handler(condition, message, file, line);
}

bool AssertsEnabled() { return SB_ASSERTS != 0; }

}  // namespace sb
