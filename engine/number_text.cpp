/*
 * Turns text into a number when the whole text is one and it lies within the caller's bounds.
 * Integers go through a digit loop; decimals pass a character filter and then strtod. The option
 * readers wrap these two and add a message on refusal. A refused value leaves the output
 * untouched, so a caller can preload a default.
 */
#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sb {

bool ParseInteger(std::string_view text, int64_t min, int64_t max, int64_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    // Accumulate as a negative magnitude: it reaches INT64_MIN without overflowing.
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. With v at
        // -922337203685477580, digit 8 passes and gives INT64_MIN, while digit 9 makes the limit
        // -922337203685477579 and is refused.
        if (v < (INT64_MIN + digit) / 10) return false;
        v = v * 10 - digit;
    }
    if (!negative) {
        // The positive counterpart of INT64_MIN does not fit, so negating it would overflow.
        if (v == INT64_MIN) return false;
        v = -v;
    }
    if (v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseDecimal(std::string_view text, double min, double max, double& out) {
    // Only plain decimal notation: strtod alone would also take hex, "inf", "nan" and leading spaces.
    if (text.empty() || text.size() > 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    // strtod needs a terminator, which a view may lack; 64 characters plus the zero fill this
    // exactly.
    char buffer[65];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(buffer, &end);
    // The end test refuses "1.2.3", where strtod stops early.
    if (end != buffer + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

namespace {
std::string Shown(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
}  // namespace

bool ParseIntegerOption(std::string_view option, std::string_view text, int64_t min, int64_t max, int64_t& out,
                        std::string& error) {
    if (ParseInteger(text, min, max, out)) return true;
    error = "bad value for " + std::string(option) + ": " + std::string(text) + " (expected an integer from " +
            std::to_string(min) + " to " + std::to_string(max) + ")";
    return false;
}

bool ParseDecimalOption(std::string_view option, std::string_view text, double min, double max, double& out,
                        std::string& error) {
    if (ParseDecimal(text, min, max, out)) return true;
    error = "bad value for " + std::string(option) + ": " + std::string(text) + " (expected a number from " +
            Shown(min) + " to " + Shown(max) + ")";
    return false;
}

}  // namespace sb
