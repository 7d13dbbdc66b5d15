// Whole-text number parsing for outside input (command line, settings files): a value either reads
// completely and lies in its range, or it is refused. No wrap-around, no trailing text, no locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sb {

// A decimal integer in [min, max]: optional '-' (or '+'), digits, nothing else (no spaces).
bool ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& out);
// A finite decimal number in [min, max] ("0.5", "-2", "1e3"); no hex, inf, nan or trailing text.
bool ParseDecimal(std::string_view text, double min, double max, double& out);

// The same two for a command-line option: on refusal `error` holds the one line the binary prints
// before exiting with code 2, e.g. "bad value for --runs: 4294967297 (expected an integer from 0
// to 2147483647)".
bool ParseIntegerOption(std::string_view option, std::string_view text, int64_t min, int64_t max, int64_t& out,
                        std::string& error);
bool ParseDecimalOption(std::string_view option, std::string_view text, double min, double max, double& out,
                        std::string& error);

}  // namespace sb
