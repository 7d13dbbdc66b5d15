// What an audio output device implements: it makes the audio service's simulated voices audible.
//
// The service stays authoritative for what plays and where (so headless and desktop runs agree);
// the device follows its commands. Voices are numbered 0 .. Audio::kMaxVoices - 1 and a voice
// plays one clip at a time. Volumes arrive as the final linear gain in 0..1 (source volume ×
// one-shot scale × master volume, 0 when muted). All calls come from the main thread.
#pragma once

#include "platform/engine/audio.h"

namespace sb {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Makes the clip ready to play (converts it to the output format once). Start does this for
    // clips it has not seen; calling it at load time moves the cost out of the first play.
    virtual void Prepare(const AudioClipPtr& clip) = 0;
    // Plays `clip` on `voice` from `offsetSeconds`, replacing whatever the voice played.
    virtual void Start(int voice, const AudioClipPtr& clip, double offsetSeconds, bool loop, float volume) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    // The loop setting changed while the voice plays.
    virtual void SetLoop(int voice, bool loop) = 0;
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    // Cuts the voice off now.
    virtual void Stop(int voice) = 0;
    // The simulation says the voice's clip has played out: the device may let the last
    // milliseconds it still holds finish, but must not loop the voice again.
    virtual void Finished(int voice) = 0;
    // Once per frame, after the frame's commands.
    virtual void Update() {}
};

}  // namespace sb
