// Log: information, warning and error entries to stderr, the log file and an optional sink, from
// any thread, each entry whole. An entry of several lines (a push message) goes on in indented
// continuation lines, so no text inside it can start an entry of its own; other control
// characters are written as escapes ("\x1b", "\r", "\u009b"); every output gets the same text.
#pragma once

#include <string>
#include <string_view>

#include "platform/function.h"

namespace sb {

namespace Log {
enum class Level { Info, Warning, Error };
void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(Level level, std::string_view line);
// What every output receives for `text` (the file and stderr after the level's prefix): line
// breaks followed by kContinuation, a final line break dropped, other controls escaped.
inline constexpr const char* kContinuation = "\n    ";
void EscapeControls(std::string_view text, std::string& out);
// Opens (appends to) the log file; empty closes it. A file that has reached kMaxFileBytes is moved
// to "<path>.1" first, replacing the one before, and a new file starts.
inline constexpr long kMaxFileBytes = 1L << 20;
void SetFile(const std::string& path);
// Lines also go to this sink (tests capture them); none removes it.
void SetSink(InplaceFunction<void(Level, std::string_view)> sink);
// Silences stderr (tests); the file and the sink still get every line.
void SetQuiet(bool quiet);
}  // namespace Log

}  // namespace sb
