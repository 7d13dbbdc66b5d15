/*
 * Keeps a pointer to the current activity and, when operator new fails, writes it with plain write
 * calls and exits without running exit handlers. A static object built early installs the handler.
 * SetActivity stores only the pointer, so its text must stay valid.
 */
#include "engine/out_of_memory.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

namespace sb {

namespace {
std::atomic<const char*> g_doing{"starting"};

void Put(const char* s) {
    for (std::size_t n = std::strlen(s); n > 0;) {
        const ssize_t w = ::write(STDERR_FILENO, s, n);
        // A partial write continues with the rest; an error gives up so that the exit still
        // happens.
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}
}  // namespace

void SetActivity(const char* doing) { g_doing.store(doing, std::memory_order_relaxed); }

void OutOfMemory() {
    Put("switchback: out of memory while ");
    Put(g_doing.load(std::memory_order_relaxed));
    Put("\n");
    ::_exit(kOutOfMemoryExitCode);
}

void InstallOutOfMemoryHandler() {
    std::set_new_handler([] { OutOfMemory(); });
}

namespace {
// Installed before the other static objects are built too: the tables they fill allocate.
struct EarlyHandler {
    EarlyHandler() { InstallOutOfMemoryHandler(); }
};
[[gnu::init_priority(101)]] const EarlyHandler g_early;
}  // namespace

}  // namespace sb
