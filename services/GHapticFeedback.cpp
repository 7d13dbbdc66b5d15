/*
 * Reads the stored setting, writes a trace line when tracing is on, then hands the impact to the
 * haptics client.
 */
#include "services/GHapticFeedback.h"

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/trace.h"

void GHapticFeedback::Play(sb::HapticType type) {
    sb::World* world = sb::World::CurrentOrNull();
    // A setting that was never stored reads as 1, so impacts play by default; they also play when
    // there is no current world.
    if (world && world->prefs().GetInt("Vibrate", 1) == 0) return;
    if (sb::Tracing()) sb::Trace("haptic", {{"type", type == sb::HapticType::LightImpact ? "light" : "medium"}});
    sb::haptics().Play(type);
}
