// Audio as the game sees it: clips of PCM samples, audio sources that play them on scene objects,
// and the audio service with the master output volume.
//
// Playback is simulated in unscaled time whether or not an output device is installed: a source
// plays for its clip's length, loops keep going, pausing freezes the position. An installed device
// (the desktop mixer) follows the simulation and makes it audible; what the game reads (isPlaying,
// time) never depends on the device, so headless and desktop runs behave the same.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core.h"

namespace sb {

class AudioClip;
class AudioSource;
class AudioDevice;
class Audio;

// Clips are shared: sources, one-shots and the output device each hold a reference.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// ---------------------------------------------------------------------------------------------
// Clips

// A sound in memory: interleaved 32-bit float samples in [-1, 1] (frame after frame, one sample
// per channel in each frame), at a sample rate, with one or more channels. Immutable once made.
class AudioClip {
public:
    // Formats a clip can have; anything else is a content fault.
    static constexpr int kMaxSampleRate = 384000;
    static constexpr int kMaxChannels = 8;
    static constexpr double kMaxSeconds = 600;
    static constexpr double kMaxSamples = 1 << 27;  // over all channels: 512 MB of samples

    // Takes interleaved samples. Samples are clamped to [-1, 1] (NaN reads as 0); a trailing
    // partial frame is dropped (logged). A sample rate outside 1..kMaxSampleRate, a channel count
    // outside 1..kMaxChannels, more than kMaxSeconds or kMaxSamples of sound is a content fault: it is logged
    // once with the clip's name and yields an empty clip.
    static AudioClipPtr Create(std::string name, int sampleRate, int channels, std::vector<float> samples);

    // Builds a clip of `seconds` by calling gen(timeInSeconds, channel) for every sample (the game
    // synthesizes its effects and music at load time). A length that is negative, not a number or
    // beyond the limits above, or a bad format, is logged once and yields an empty clip.
    template <class Generator>
    static AudioClipPtr Synthesize(std::string name, float seconds, int sampleRate, int channels, Generator&& gen) {
        if (!CheckFormat(name, sampleRate, channels, seconds)) return Create(std::move(name), 44100, 1, {});
        const std::size_t frames = static_cast<std::size_t>(static_cast<double>(seconds) * sampleRate + 0.5);
        std::vector<float> samples(frames * static_cast<std::size_t>(channels));
        for (std::size_t f = 0; f < frames; ++f) {
            const double t = static_cast<double>(f) / sampleRate;
            for (int c = 0; c < channels; ++c)
                samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    static_cast<float>(gen(t, c));
        }
        return Create(std::move(name), sampleRate, channels, std::move(samples));
    }

    // A clip whose samples are made later, on any thread (synthesis at load time off the main
    // thread). Its name, format and length hold at once, so sources play it in the simulation
    // from the start; an output device hears it once Complete has run. A bad format or length is
    // logged once and yields an empty clip that is ready. `whenNeeded`, if given, runs once, on
    // the main thread, the first time an output device needs the samples (the clip is preloaded
    // or played while a device is installed): the samples can be made only where they are heard,
    // and not at all without a device.
    static std::shared_ptr<AudioClip> CreateDeferred(std::string name, int sampleRate, int channels, double seconds,
                                                     std::function<void()> whenNeeded = {});

    const std::string& name() const { return name_; }
    int frequency() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Number of frames (samples per channel).
    std::size_t frameCount() const { return frames_; }
    // Duration in seconds.
    float length() const { return static_cast<float>(lengthSeconds_); }
    double lengthSeconds() const { return lengthSeconds_; }
    // False only for a deferred clip whose samples have not arrived yet.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // The samples; read them only once ready() (a deferred clip fills them from another thread).
    // Empty once the clip keeps only 16-bit samples (KeepAs16Bit).
    const std::vector<float>& samples() const { return samples_; }
    // The samples as 16-bit integers once KeepAs16Bit has run; empty before.
    const std::vector<int16_t>& samples16() const { return samples16_; }
    // Replaces the float samples by 16-bit ones, halving the clip's memory: for an output device
    // that plays 16-bit sound at the clip's own rate and channel count straight from the clip.
    // Main thread only; a clip that is not ready yet, or already 16-bit, is left as it is.
    void KeepAs16Bit() const;

    // Hands a deferred clip its samples (interleaved, frameCount() × channels(); more are cut,
    // fewer are padded with silence; clamped like Create's) and makes it ready. Once only; a
    // clip that is already ready is left as it is.
    void Complete(std::vector<float> samples);
    // Tells a deferred clip that is not ready yet that its samples are needed (runs its
    // `whenNeeded` once); does nothing otherwise.
    void Request() const;

    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    // True when a clip of this format and length can be made; otherwise logs why, with the name.
    static bool CheckFormat(const std::string& name, int sampleRate, int channels, double seconds);

private:
    struct DeferredTag {};

public:
    AudioClip(DeferredTag, std::string name, int sampleRate, int channels, std::size_t frames);

private:
    static void Sanitize(std::vector<float>& samples);

    std::string name_;
    int sampleRate_;
    int channels_;
    std::size_t frames_ = 0;
    // Mutable: KeepAs16Bit changes how the samples are stored, not what they are.
    mutable std::vector<float> samples_;
    mutable std::vector<int16_t> samples16_;
    double lengthSeconds_;
    std::atomic<bool> ready_{true};
    mutable std::function<void()> whenNeeded_;  // main thread only
};

// ---------------------------------------------------------------------------------------------
// Sources

// Plays a clip on its scene object. The main clip is played with Play; PlayOneShot plays further
// sounds over it that neither stop nor move the main clip.
//
// Activity: a source plays only while it is active and enabled; Play and PlayOneShot on an inactive
// source do nothing (a warning is logged once per source). Deactivating the object or disabling the
// source stops the main clip and every one-shot and resets the position. On re-activation a source
// with playOnEnable starts its clip from the beginning; any other source stays stopped.
class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    const AudioClipPtr& clip() const { return clip_; }
    // Changing the clip stops the main clip (its position meant the old clip).
    void SetClip(AudioClipPtr clip);
    // 0..1, clamped. Multiplies the main clip and the one-shots.
    float volume() const { return volume_; }
    void SetVolume(float v);
    bool loop() const { return loop_; }
    // Takes effect on the playing clip too: turning it off lets the current pass finish.
    void SetLoop(bool on);
    // Plays the clip from the start whenever the source becomes active and enabled.
    bool playOnEnable() const { return playOnEnable_; }
    void SetPlayOnEnable(bool on) { playOnEnable_ = on; }
    // Muted sources keep playing (time advances) but are silent.
    bool mute() const { return mute_; }
    void SetMute(bool on);

    // Starts the clip from the beginning (also when it was playing or paused). Without a clip it
    // only stops the main clip.
    void Play();
    // Freezes the main clip and the one-shots playing now; isPlaying turns false.
    void Pause();
    // Resumes what Pause froze. Nothing happens when nothing is paused.
    void UnPause();
    // Stops the main clip and every one-shot; the position returns to 0.
    void Stop();
    // Plays `clip` once over whatever plays, at volume × volumeScale (volumeScale clamped to 0..1).
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    // True while the main clip plays (not paused, not played out). One-shots do not count.
    bool isPlaying() const;
    bool isPaused() const;
    // Position of the main clip in seconds; 0 when stopped.
    float time() const;
    // Sounds of this source being played now (the main clip and one-shots, paused ones included).
    int voiceCount() const;

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class Audio;
    bool CanPlay();
    void Unregister();

    AudioClipPtr clip_;
    float volume_ = 1.0f;
    bool loop_ = false;
    bool playOnEnable_ = false;
    bool mute_ = false;
    bool warnedInactive_ = false;
    int mainVoice_ = -1;      // index into the service's voices, or -1
    Audio* audio_ = nullptr;  // set while registered with the service
};

// ---------------------------------------------------------------------------------------------
// The service

class Audio {
public:
    // Sounds that can play at once. A one-shot over the limit takes the place of the oldest one-shot.
    static constexpr int kMaxVoices = 64;

    explicit Audio(World& world);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Multiplies every source; 0 silences everything (sources keep playing). Clamped to 0..1.
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float v);

    // While the application does not have the focus every sound is held: nothing is heard and
    // positions stand still, one-shots included. What the game reads (isPlaying, isPaused) does
    // not change, and pausing, stopping and starting work as usual; regaining the focus lets the
    // held sounds go on where they stood.
    bool hasFocus() const { return !held_; }
    void SetApplicationFocus(bool hasFocus);

    // Every live source (created and not destroyed), in creation order.
    const std::vector<AudioSource*>& sources() const { return sources_; }
    // Sounds being played now, over all sources.
    int activeVoices() const;

    // Installs the output device (none: silent simulation). Sounds already playing continue on
    // the new device at their positions.
    void SetDevice(std::unique_ptr<AudioDevice> device);
    AudioDevice* device() const { return device_.get(); }
    // Prepares the clip for the output device now (format conversion), so that its first play
    // costs nothing; kept for devices installed later. A deferred clip is prepared in the frame
    // in which it becomes ready.
    void Preload(const AudioClipPtr& clip);

    // Engine side: advances the playing sounds by the frame's unscaled time.
    void Update(float unscaledDelta);

private:
    friend class AudioSource;

    struct Voice {
        AudioSource* source = nullptr;  // none: the voice is free
        AudioClipPtr clip;
        double position = 0;      // seconds into the clip
        float scale = 1;          // one-shot volume scale; 1 for the main clip
        float sentVolume = -1;    // effective volume last given to the device
        uint64_t startFrame = 0;  // frame in which it started: it does not advance in that frame
        uint64_t serial = 0;      // start order, for replacing the oldest one-shot
        bool oneShot = false;
        bool loop = false;
        bool paused = false;
        bool onDevice = false;  // the device plays it (a deferred clip waits until it is ready)
    };

    int StartVoice(AudioSource& source, AudioClipPtr clip, bool oneShot, float scale);
    void StopVoice(int index);
    void FinishVoice(int index);  // a non-looping voice has played out
    void StopAllOf(const AudioSource& source);
    void SetPausedAllOf(const AudioSource& source, bool paused);
    void SetVoiceLoop(int index, bool loop);
    float EffectiveVolume(const Voice& v) const;
    // Hands a voice whose clip is ready to the device at its present position and state.
    void StartOnDevice(int index);
    // Sends changed gains to the device: every voice's, or only those of `only`.
    void PushVolumes(const AudioSource* only = nullptr);
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);

    World& world_;
    float masterVolume_ = 1.0f;
    bool masterVolumeSet_ = false;  // the trace records the first setting and every change
    std::vector<AudioSource*> sources_;
    std::array<Voice, kMaxVoices> voices_;
    uint64_t nextSerial_ = 1;
    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioClipPtr> preloaded_;
    std::vector<AudioClipPtr> waitingPreloads_;  // preloaded clips not ready yet: prepared once they are
    bool held_ = false;
    bool warnedFull_ = false;
};

}  // namespace sb
