#include "services/GHapticFeedback.h"

#include "platform/engine.h"
#include "platform/prefs.h"

void GHapticFeedback::Play(sb::HapticType type) {
    sb::World* world = sb::World::CurrentOrNull();
    if (world && world->prefs().GetInt("Vibrate", 1) == 0) return;
    sb::haptics().Play(type);
}
