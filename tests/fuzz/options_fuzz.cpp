// Any command line (arguments separated by NUL bytes): it parses or is refused with an error, what
// parses is in range, and every argument read as a number agrees with strtoll/strtod.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/number_text.h"

namespace {

// Turns the input into an argv, gives it to ParseOptions, then passes each argument after the
// program name to CheckNumber; a broken rule aborts, which the fuzzer records as a crash.
// CheckNumber judges only texts the number parsers accept, so a refusal is no failure. The
// arguments were split at NUL bytes and hold none, so c_str() shows strtoll and strtod the whole
// text.
void CheckNumber(const std::string& text) {
    int64_t n = 0;
    if (sb::ParseInteger(text, INT64_MIN, INT64_MAX, n)) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || v != n) std::abort();
    }
    int64_t bounded = 0;
    if (sb::ParseInteger(text, -7, 300, bounded) && (bounded < -7 || bounded > 300)) std::abort();
    double d = 0;
    if (sb::ParseDecimal(text, -1e6, 1e6, d)) {
        if (!std::isfinite(d) || d < -1e6 || d > 1e6 || d != std::strtod(text.c_str(), nullptr)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"switchback"};
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // Text after the last NUL is an argument too: "a\0b" gives a and b, while "a\0" gives only a.
    if (!current.empty() && args.size() < 64) args.push_back(current);
    std::vector<char*> argv;
    // These pointers go into the strings of args, which must not grow or change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    sb::Options o;
    std::string error;
    const bool ok = sb::ParseOptions(static_cast<int>(args.size()), argv.data(), o, error);
    if (!ok && error.empty()) std::abort();
    if (ok) {
        if (o.frames < -1 || o.runs < -1 || o.screenshotFrame < -1) std::abort();
        if (o.windowWidth < 64 || o.windowWidth > 16384 || o.windowHeight < 64 || o.windowHeight > 16384) std::abort();
        if (o.headless && !o.screenshotFile.empty()) std::abort();
    }
    for (std::size_t i = 1; i < args.size(); ++i) CheckNumber(args[i]);
    return 0;
}
