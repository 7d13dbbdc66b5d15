// The desktop audio output: an AudioDevice on our own mixer over SDL2's audio device.
#pragma once

#include <memory>

#include "engine/audio_device.h"

namespace sb {

// Opens the sound output (16-bit stereo at 44.1 kHz; SDL converts for the hardware where it differs)
// with one mixer voice per voice of the audio service. On a machine with no sound card and no sound
// server it logs that once and returns none: the audio service then runs without a device, as
// headless. When a driver is there but does not open, it falls back to SDL's dummy driver, logs that
// once, and plays silently; none only if not even that opens.
std::unique_ptr<AudioDevice> CreateMixerDevice();

}  // namespace sb
