// Placeholder until the full service lands.
#include "platform/prefs.h"

namespace sb {
Prefs::Prefs() = default;
Prefs::~Prefs() = default;
void Prefs::Open(const std::string&) {}
}  // namespace sb
