// Content faults as tests see them: in builds with asserts, every content fault a world logs
// (World::LogContentError) also reaches the installed handler, so a test suite can fail the test
// that met one it did not expect. Without asserts nothing reaches it. Engine and tests only.
#pragma once

#include <string_view>

namespace sb {

using ContentFaultHandler = void (*)(std::string_view line);
// Installs `handler` (none: content faults are only logged) and returns the previous one.
ContentFaultHandler SetContentFaultHandler(ContentFaultHandler handler);
// Runs the installed handler, if any (World::LogContentError calls it when it logs).
void ReportContentFault(std::string_view line);

}  // namespace sb
