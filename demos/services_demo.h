// The mobile services demo: buttons that show the banner, an interstitial, a rewarded video and
// the leaderboard screen of the simulated SDKs, and submit scores to the leaderboard.
#pragma once

#include "platform/engine.h"

namespace sb::demos {

// Registers the scene as "services" (`--demo services`).
void RegisterServicesDemo(World& world);

}  // namespace sb::demos
