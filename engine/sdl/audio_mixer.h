// The desktop audio output: an AudioDevice on SDL2_mixer.
#pragma once

#include <memory>

#include "engine/audio_device.h"

namespace sb {

// Opens the sound output (44.1 kHz stereo asked for; clips are converted to whatever format the
// device gives) with one mixer channel per voice of the audio service. Without a usable sound
// device it falls back to SDL's dummy driver, logs that once, and plays silently. Returns none
// only if not even the dummy driver opens; the audio service then runs without a device.
std::unique_ptr<AudioDevice> CreateMixerDevice();

}  // namespace sb
