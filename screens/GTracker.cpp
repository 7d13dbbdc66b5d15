#include "screens/GTracker.h"

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/prefs.h"

namespace {
// Every read goes to the store; without a running world there is nothing stored.
sb::Prefs* Store() {
    sb::World* w = sb::World::CurrentOrNull();
    return w ? &w->prefs() : nullptr;
}
}  // namespace

bool GTracker::pressRateButton() {
    const sb::Prefs* p = Store();
    return p && p->GetInt(kPressRateKey, 0) == 1;
}

void GTracker::SetPressRateButton(bool pressed) {
    if (sb::Prefs* p = Store()) p->SetInt(kPressRateKey, pressed ? 1 : 0);
}

int GTracker::deadCount() {
    sb::Prefs* p = Store();
    const int count = p ? p->GetInt(kDeadCountKey, 0) : 0;
    if (count >= 0) return count;
    // A count of deaths is never negative: the stored one is put right, so this is said once.
    sb::Log::Warning("Progress: negative DEAD_COUNT in the store, read as 0");
    p->SetInt(kDeadCountKey, 0);
    return 0;
}

void GTracker::SetDeadCount(int count) {
    if (sb::Prefs* p = Store()) p->SetInt(kDeadCountKey, count);
}

void GTracker::IncreaseDeadCount() { SetDeadCount(sb::SaturatingAdd(deadCount(), 1)); }
