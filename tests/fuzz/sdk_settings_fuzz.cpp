// Any bytes as the simulated SDKs' settings file: it is read or refused with an error naming the
// file, and what is read stays in each setting's range.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sdk/sdk_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        // Under $TMPDIR: tools/fuzz.sh points it at a folder it removes afterwards.
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sb-fuzz-settings-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl + "/settings.json";
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    sb::sdk::SdkConfig config;
    std::string error;
    if (!sb::sdk::LoadSettingsFile(config, path, error)) {
        if (error.find(path) == std::string::npos) std::abort();
        return 0;
    }
    const sb::sdk::AdsConfig& ads = config.ads;
    if (!(ads.fill >= 0 && ads.fill <= 1) || !(ads.fail >= 0 && ads.fail <= 1)) std::abort();
    if (!(ads.latency >= 0 && ads.latency <= 60)) std::abort();
    return 0;
}
