// The engine log: one line per entry, to stderr and to the log file, with a level prefix.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/engine/core.h"
#include "platform/trace.h"

namespace sb::Log {

namespace {
std::FILE* g_file = nullptr;
bool g_quiet = false;
InplaceFunction<void(Level, std::string_view)> g_sink;

const char* Prefix(Level l) {
    switch (l) {
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "info";
}
}  // namespace

void Write(Level level, std::string_view line) {
    if (!g_quiet) std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
    if (g_file) {
        std::fprintf(g_file, "[%s] %.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
        std::fflush(g_file);
    }
    if (g_sink) g_sink(level, line);
    if (Tracing()) Trace("log", {{"level", Prefix(level)}, {"text", line}});
}

void Info(std::string_view line) { Write(Level::Info, line); }
void Warning(std::string_view line) { Write(Level::Warning, line); }
void Error(std::string_view line) { Write(Level::Error, line); }

namespace {
// Opens a regular file for appending. A FIFO or a device under the log's name is refused: opening
// does not wait for a reader, and the game's lines go nowhere they could block. A log that has
// reached kMaxFileBytes moves aside to "<path>.1" (replacing the one before) and a new one starts,
// so that sessions after sessions keep at most two files' worth.
std::FILE* OpenLogFile(const std::string& path, const char*& problem) {
    problem = "cannot open it";
    int fd = -1;
    struct stat st {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0) return nullptr;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            problem = "not a regular file";
            ::close(fd);
            return nullptr;
        }
        if (st.st_size < kMaxFileBytes || attempt > 0) break;
        // Should it not move, the lines still go on at its end.
        if (::rename(path.c_str(), (path + ".1").c_str()) != 0) break;
        ::close(fd);
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) ::close(fd);
    return f;
}
}  // namespace

void SetFile(const std::string& path) {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    if (path.empty()) return;
    const char* problem = nullptr;
    g_file = OpenLogFile(path, problem);
    if (!g_file) Write(Level::Warning, "Cannot open log file " + path + " (" + problem + ")");
}

void SetSink(InplaceFunction<void(Level, std::string_view)> sink) { g_sink = std::move(sink); }
void SetQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace sb::Log
