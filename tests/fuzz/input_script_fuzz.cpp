// Any text as an input script: it parses or is refused with one message, and what parses is a
// time-ordered list of well-formed events.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sb::InputScript script;
    std::string error;
    if (!script.Parse(text, "fuzz", error)) {
        if (error.rfind("input script fuzz:", 0) != 0 || !script.events().empty()) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    double lastTime = 0;
    int lastLine = 0;
    for (const sb::InputScript::Event& e : script.events()) {
        if (!std::isfinite(e.time) || e.time < lastTime || e.line <= lastLine) std::abort();
        if ((e.kind == sb::InputScript::Event::Kind::Click) == e.target.empty()) std::abort();
        lastTime = e.time;
        lastLine = e.line;
    }
    return 0;
}
