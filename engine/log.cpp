// The engine log: one line per entry, to stderr and to the log file, with a level prefix.
#include <cstdio>
#include <string>

#include "platform/engine/core.h"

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
}

void Info(std::string_view line) { Write(Level::Info, line); }
void Warning(std::string_view line) { Write(Level::Warning, line); }
void Error(std::string_view line) { Write(Level::Error, line); }

void SetFile(const std::string& path) {
    if (g_file) std::fclose(g_file);
    g_file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    if (!path.empty() && !g_file) Write(Level::Warning, "Cannot open log file " + path);
}

void SetSink(InplaceFunction<void(Level, std::string_view)> sink) { g_sink = std::move(sink); }
void SetQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace sb::Log
