// The engine log: one line per entry, to stderr and to the log file, with a level prefix. Lines
// may come from any thread; each is written whole under one lock, and its control characters are
// escaped here, once for every output, so that a text from outside (a push title, a file name)
// can neither forge a line of its own nor drive the terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/data_file.h"
#include "platform/engine/core.h"
#include "platform/trace.h"

namespace sb::Log {

namespace {
// Recursive: a sink may log (its line is written after the one it was given).
std::recursive_mutex g_mutex;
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

void EscapeControls(std::string_view text, std::string& out) {
    out.clear();
    static const char kHex[] = "0123456789abcdef";
    // An entry ending in a line break needs none: each is written with one.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '\n') {
            out += kContinuation;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // U+0080..U+009F, the C1 controls (a terminal reads U+009B as the start of a sequence).
            out += "\\u00";
            out += kHex[next >> 4];
            out += kHex[next & 15];
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
}

void Write(Level level, std::string_view text) {
    const std::lock_guard<std::recursive_mutex> lock(g_mutex);
    std::string line;
    EscapeControls(text, line);
    if (!g_quiet) std::fprintf(stderr, "[%s] %s\n", Prefix(level), line.c_str());
    if (g_file) {
        std::fprintf(g_file, "[%s] %s\n", Prefix(level), line.c_str());
        std::fflush(g_file);
    }
    if (g_sink) g_sink(level, line);
    if (Tracing()) Trace("log", {{"level", Prefix(level)}, {"text", line}});
}

void Info(std::string_view line) { Write(Level::Info, line); }
void Warning(std::string_view line) { Write(Level::Warning, line); }
void Error(std::string_view line) { Write(Level::Error, line); }

namespace {
// Starts a new log at `path`: created fresh under a temporary name and renamed into place, so
// whatever was there (a link, a FIFO, a device) is replaced, never written through.
int NewLogFile(const std::string& path) {
    const std::string temp = path + ".tmp";
    const int fd = CreateFreshFile(temp);
    if (fd < 0) return -1;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    }
    return fd;
}

// Opens the log for appending. Only a regular file with no other name is appended to, opened
// without following a link and without waiting (a FIFO under the name does not block); anything
// else at the name is replaced by a new log. A log that has reached kMaxFileBytes moves aside to
// "<path>.1" (replacing the one before) and a new one starts, so that sessions after sessions
// keep at most two files' worth.
std::FILE* OpenLogFile(const std::string& path, const char*& problem) {
    problem = "cannot open it";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EISDIR) {
        problem = "not a regular file";
        return nullptr;
    }
    if (fd >= 0) {
        struct stat st {};
        const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
        if (!own || st.st_size >= kMaxFileBytes) {
            // Should a full log not move, the lines still go on at its end.
            if (own && ::rename(path.c_str(), (path + ".1").c_str()) != 0) {
                ::fcntl(fd, F_SETFL, O_APPEND);
            } else {
                ::close(fd);
                fd = -1;
            }
        } else {
            ::fcntl(fd, F_SETFL, O_APPEND);
        }
    }
    if (fd < 0) fd = NewLogFile(path);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) ::close(fd);
    return f;
}
}  // namespace

void SetFile(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    if (path.empty()) return;
    const char* problem = nullptr;
    g_file = OpenLogFile(path, problem);
    if (!g_file) Write(Level::Warning, "Cannot open log file " + path + " (" + problem + ")");
}

void SetSink(InplaceFunction<void(Level, std::string_view)> sink) {
    const std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_sink = std::move(sink);
}
void SetQuiet(bool quiet) {
    const std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_quiet = quiet;
}

}  // namespace sb::Log
