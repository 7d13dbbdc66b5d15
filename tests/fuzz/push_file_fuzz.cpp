// Any bytes as a push file (--push): it is read or refused naming the file and the line, and every
// message read arrives within its allowed time and every line delivers a message or a token.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/sdk_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        // Under $TMPDIR: tools/fuzz.sh points it at a folder it removes afterwards.
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sb-fuzz-push-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl + "/push.jsonl";
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    std::vector<sb::sdk::ScheduledPush> messages;
    std::string error;
    if (!sb::sdk::LoadPushFile(path, messages, error)) {
        if (error.find(path + " line ") == std::string::npos || !messages.empty()) std::abort();
        return 0;
    }
    for (const sb::sdk::ScheduledPush& p : messages) {
        if (!std::isfinite(p.after) || p.after < 0 || p.after > 86400) std::abort();
        if (!p.hasMessage && p.token.empty()) std::abort();  // every line delivers something
    }
    return 0;
}
