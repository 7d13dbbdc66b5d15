// Any list of --set texts (separated by NUL bytes): checked or refused with a one-line error that
// names --set, and applied without a fault to a world that holds none of the components.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/overrides.h"
#include "platform/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> overrides(1);
    for (std::size_t i = 0; i < size && overrides.size() < 32; ++i) {
        if (data[i] == 0)
            overrides.emplace_back();
        else
            overrides.back() += static_cast<char>(data[i]);
    }
    std::string error;
    if (!sb::CheckOverrides(overrides, error)) {
        if (error.rfind("--set ", 0) != 0) std::abort();
        return 0;
    }
    for (const std::string& o : overrides) {
        const std::size_t dot = o.find('.'), eq = o.find('=');
        if (dot == std::string::npos || eq == std::string::npos || eq < dot) std::abort();
    }
    static sb::World world;
    sb::ApplyOverrides(world, overrides);
    return 0;
}
