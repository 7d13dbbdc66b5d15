// The haptics client the game codes against: short impact patterns, each played once.
//
// The client never falls back to a plain vibration where a pattern is not supported. Without an
// installed client the unavailable one does nothing. The game's "Vibrate" setting is applied by
// the game before it calls Play.
#pragma once

namespace sb {

enum class HapticType { LightImpact, MediumImpact };

class Haptics {
public:
    virtual ~Haptics() = default;
    // Plays the pattern of `type` once, at once; returns without waiting for it.
    virtual void Play(HapticType type) = 0;
    // Whether Play can be felt on this device.
    virtual bool supported() const = 0;
};

// The installed haptics client, or the unavailable one. Main thread.
Haptics& haptics();
// Installs `client` (not owned; it must outlive its installation) and returns the one it replaces
// (none for the unavailable default); none restores the default.
Haptics* InstallHaptics(Haptics* client);

}  // namespace sb
