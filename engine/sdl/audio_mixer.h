// The desktop audio output: an AudioDevice on our own mixer over SDL2's audio device.
#pragma once

#include <memory>

#include "engine/audio_device.h"

namespace sb {

// Opens the sound output (16-bit stereo at 44.1 kHz; SDL converts for the hardware where it differs)
// with one mixer voice per voice of the audio service. Without a usable sound
// device it falls back to SDL's dummy driver, logs that once, and plays silently. Returns none
// only if not even the dummy driver opens; the audio service then runs without a device.
std::unique_ptr<AudioDevice> CreateMixerDevice();

}  // namespace sb
