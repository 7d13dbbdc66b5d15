// The desktop audio output: our own mixer on SDL2's audio device. Each voice of the audio service
// is one mixer voice; each clip is converted once to the output format (16-bit stereo at 44.1 kHz,
// which SDL converts further for the hardware when it must) and kept while anything may still play
// it. The device's thread mixes the voices; commands from the game take the device's lock briefly.
#include "engine/sdl/audio_mixer.h"

#include <SDL.h>

#include <cstring>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace sb {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr SDL_AudioFormat kFormat = AUDIO_S16SYS;
constexpr int kFrameBytes = 2 * kChannels;
constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz
// The silent (dummy) driver plays nothing, so its buffer sets nothing audible; closing the device
// waits for its thread's current buffer, so a short one closes in a few ms.
constexpr int kSilentBufferFrames = 128;
constexpr int kPruneInterval = 120;  // frames between looks for clips nobody holds any more
// A change of a playing voice's gain (a mute, a fade's step) is spread over this many frames
// (5 ms): a jump from full to 0 within one sample is heard as a tick.
constexpr int kGainRampFrames = 220;
constexpr float kGainStep = 1.0f / kGainRampFrames;

float Gain(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// A clip in the output format. The mixing thread reads the samples. They are the clip's own 16-bit
// samples when the clip is 16-bit stereo at 44.1 kHz, otherwise a converted copy kept here.
struct ConvertedClip {
    AudioClipPtr clip;
    std::vector<int16_t> pcm;
    const int16_t* samples = nullptr;
    std::size_t frames = 0;
};

// What the mixing thread reads; changed only under the device's lock.
struct Voice {
    const int16_t* samples = nullptr;
    std::size_t frames = 0;
    std::size_t position = 0;  // next frame to mix
    float gain = 1;            // the gain the game asks for
    float level = 1;           // the gain mixed now: follows `gain` by at most kGainStep a frame
    bool playing = false;
    bool paused = false;
    bool loop = false;  // wraps to the clip's start at its end; otherwise stops there
};

class MixerDevice final : public AudioDevice {
public:
    MixerDevice() = default;
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    ~MixerDevice() override {
        if (id_ != 0) SDL_CloseAudioDevice(id_);  // the mixing thread has stopped when this returns
        if (holdsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // From now on the device holds one reference on SDL's audio subsystem and gives it back when
    // destroyed.
    void HoldSubsystem() { holdsSubsystem_ = true; }

    // Opens the default output in our format (SDL converts for the hardware) and starts mixing.
    bool Open() {
        const char* driver = SDL_GetCurrentAudioDriver();
        const bool silent = driver && std::strcmp(driver, "dummy") == 0;
        SDL_AudioSpec want{};
        want.freq = kFrequency;
        want.format = kFormat;
        want.channels = kChannels;
        want.samples = silent ? kSilentBufferFrames : kBufferFrames;
        want.callback = &MixerDevice::Mix;
        want.userdata = this;
        SDL_AudioSpec got{};
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
        if (id_ == 0) return false;
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

private:
    // The device's callback: sums the voices that play into the output buffer.
    static void Mix(void* self, Uint8* stream, int len) {
        auto* out = reinterpret_cast<int16_t*>(stream);
        std::size_t frames = static_cast<std::size_t>(std::max(len, 0)) / kFrameBytes;
        while (frames > 0) {
            const std::size_t n = std::min<std::size_t>(frames, kMaxBufferFrames);
            static_cast<MixerDevice*>(self)->MixInto(out, n);
            out += n * kChannels;
            frames -= n;
        }
    }

public:
    void Prepare(const AudioClipPtr& clip) override {
        if (clip) Find(clip);
    }

    void Start(int voice, const AudioClipPtr& clip, double offsetSeconds, bool loop, float volume) override {
        if (!Valid(voice)) return;
        ConvertedClip* data = clip ? Find(clip) : nullptr;
        Lock lock(id_);
        data_[voice] = data;
        Voice& v = voices_[voice];
        v = Voice{};
        v.gain = v.level = Gain(volume);
        if (!data || data->frames == 0) return;
        std::size_t offset = static_cast<std::size_t>(std::max(0.0, offsetSeconds) * kFrequency);
        if (offset >= data->frames) {
            if (!loop) return;
            offset = 0;
        }
        // A looped voice started mid-clip finishes that pass, then loops the whole clip.
        v.samples = data->samples;
        v.frames = data->frames;
        v.position = offset;
        v.loop = loop;
        v.playing = true;
    }

    void SetVolume(int voice, float volume) override {
        if (!Valid(voice)) return;
        Lock lock(id_);
        voices_[voice].gain = Gain(volume);
    }

    void SetLoop(int voice, bool loop) override {
        if (!Valid(voice)) return;
        Lock lock(id_);
        voices_[voice].loop = loop;
    }

    void Pause(int voice) override {
        if (!Valid(voice)) return;
        Lock lock(id_);
        voices_[voice].paused = true;
    }

    void Resume(int voice) override {
        if (!Valid(voice)) return;
        Lock lock(id_);
        voices_[voice].paused = false;
    }

    void Stop(int voice) override {
        if (!Valid(voice)) return;
        Lock lock(id_);
        voices_[voice] = Voice{};
        data_[voice] = nullptr;
    }

    void Finished(int voice) override {
        if (!Valid(voice)) return;
        Lock lock(id_);
        Voice& v = voices_[voice];
        // A voice still looping here has wrapped already: cut it. Otherwise it plays out the last
        // milliseconds it still holds; its clip stays until then.
        if (v.loop) v = Voice{};
        v.loop = false;
    }

    void Update() override {
        if (++framesSincePrune_ >= kPruneInterval) {
            framesSincePrune_ = 0;
            Prune();
        }
    }

private:
    // Holds the device's lock: the mixing thread does not run meanwhile.
    struct Lock {
        explicit Lock(SDL_AudioDeviceID id) : id(id) { SDL_LockAudioDevice(id); }
        ~Lock() { SDL_UnlockAudioDevice(id); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        SDL_AudioDeviceID id;
    };

    static bool Valid(int voice) { return voice >= 0 && voice < Audio::kMaxVoices; }

    void MixInto(int16_t* out, std::size_t frames) {
        std::fill_n(acc_, frames * kChannels, 0.0f);
        for (Voice& v : voices_) {
            if (!v.playing || v.paused) continue;
            std::size_t f = 0;
            while (f < frames && v.playing) {
                const std::size_t n = std::min(frames - f, v.frames - v.position);
                const int16_t* in = v.samples + v.position * kChannels;
                float* a = acc_ + f * kChannels;
                std::size_t i = 0;
                // The ramp towards a changed gain, frame by frame, then the rest at that gain.
                for (; i < n * kChannels && v.level != v.gain; i += kChannels) {
                    v.level = v.level < v.gain ? std::min(v.gain, v.level + kGainStep)
                                               : std::max(v.gain, v.level - kGainStep);
                    for (int c = 0; c < kChannels; ++c) a[i + c] += v.level * static_cast<float>(in[i + c]);
                }
                const float g = v.level;
                for (; i < n * kChannels; ++i) a[i] += g * static_cast<float>(in[i]);
                f += n;
                v.position += n;
                if (v.position >= v.frames) {
                    v.position = 0;
                    if (!v.loop) v.playing = false;
                }
            }
        }
        for (std::size_t i = 0; i < frames * kChannels; ++i)
            out[i] = static_cast<int16_t>(std::lround(std::clamp(acc_[i], -32768.0f, 32767.0f)));
    }

    ConvertedClip* Find(const AudioClipPtr& clip) {
        for (auto& c : converted_)
            if (c->clip == clip) return c.get();
        auto made = std::make_unique<ConvertedClip>();
        ConvertedClip& c = *made;
        c.clip = clip;
        if (kFrequency == clip->frequency() && kChannels == clip->channels() && clip->ready()) {
            // Already in the output's layout: the clip keeps only 16-bit samples, played as they are.
            clip->KeepAs16Bit();
            c.samples = clip->samples16().data();
            c.frames = clip->samples16().size() / kChannels;
        } else {
            Convert(*clip, c.pcm);
            c.samples = c.pcm.data();
            c.frames = c.pcm.size() / kChannels;
        }
        converted_.push_back(std::move(made));
        return &c;
    }

    // The clip's samples (float, or 16-bit once it keeps only those) at its rate and channel count
    // to the output's. The stream's resampler keeps back the last stretch of its input even when
    // flushed, so silence is fed after the clip and the output is cut to the clip's exact converted
    // length.
    static void Convert(const AudioClip& clip, std::vector<int16_t>& out) {
        out.clear();
        const bool floats = !clip.samples().empty();
        if (!floats && clip.samples16().empty()) return;
        const SDL_AudioFormat in = floats ? AUDIO_F32SYS : AUDIO_S16SYS;
        const void* data = floats ? static_cast<const void*>(clip.samples().data()) : clip.samples16().data();
        const std::size_t inBytes =
            floats ? clip.samples().size() * sizeof(float) : clip.samples16().size() * sizeof(int16_t);
        SDL_AudioStream* stream = SDL_NewAudioStream(in, static_cast<Uint8>(clip.channels()), clip.frequency(), kFormat,
                                                     static_cast<Uint8>(kChannels), kFrequency);
        if (!stream) {
            Log::Error("Audio clip \"" + clip.name() + "\" cannot be converted: " + SDL_GetError());
            return;
        }
        const std::size_t frames = static_cast<std::size_t>(
            std::llround(static_cast<double>(clip.frameCount()) * kFrequency / clip.frequency()));
        bool ok = Put(stream, static_cast<const Uint8*>(data), inBytes);
        // A quarter second of silence, at least 4096 frames: well beyond what the resampler holds.
        const std::vector<Uint8> silence(static_cast<std::size_t>(std::max(4096, clip.frequency() / 4)) *
                                             static_cast<std::size_t>(clip.channels()) * SDL_AUDIO_BITSIZE(in) / 8,
                                         0);
        if (ok) ok = Put(stream, silence.data(), silence.size());
        if (ok) ok = SDL_AudioStreamFlush(stream) == 0;
        if (ok) {
            out.assign(frames * kChannels, 0);  // should the stream give less, the rest stays silent
            ok = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(int16_t))) >= 0;
        }
        if (!ok) {
            Log::Error("Audio clip \"" + clip.name() + "\" cannot be converted: " + SDL_GetError());
            out.clear();
        }
        SDL_FreeAudioStream(stream);
    }

    static bool Put(SDL_AudioStream* stream, const Uint8* p, std::size_t bytes) {
        const std::size_t piece = std::size_t{1} << 20;  // bytes per put: keeps lengths well inside int
        while (bytes > 0) {
            const std::size_t n = std::min(bytes, piece);
            if (SDL_AudioStreamPut(stream, p, static_cast<int>(n)) != 0) return false;
            p += n;
            bytes -= n;
        }
        return true;
    }

    // Frees converted clips that nothing else holds and no voice still plays.
    void Prune() {
        Lock lock(id_);
        for (std::size_t i = 0; i < converted_.size();) {
            ConvertedClip* c = converted_[i].get();
            bool inUse = c->clip.use_count() > 1;
            for (int v = 0; v < Audio::kMaxVoices && !inUse; ++v)
                if (data_[v] == c) inUse = voices_[v].playing;
            if (inUse) {
                ++i;
                continue;
            }
            for (int v = 0; v < Audio::kMaxVoices; ++v)
                if (data_[v] == c) {
                    data_[v] = nullptr;
                    voices_[v] = Voice{};
                }
            converted_.erase(converted_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    static constexpr int kMaxBufferFrames = 8192;  // the most a callback is asked for

    SDL_AudioDeviceID id_ = 0;
    bool holdsSubsystem_ = false;
    Voice voices_[Audio::kMaxVoices];
    ConvertedClip* data_[Audio::kMaxVoices] = {};  // what each voice plays, for pruning
    std::vector<std::unique_ptr<ConvertedClip>> converted_;
    float acc_[kMaxBufferFrames * kChannels] = {};
    int framesSincePrune_ = 0;
};

bool Exists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// True when the machine plainly has nothing to play sound on: no driver asked for, no sound
// cards and no sound server. Probing the drivers there only fills the terminal with the sound
// library's own error lines before failing.
bool NoSoundAnywhere() {
#ifdef __EMSCRIPTEN__
    return false;  // a web page always has its audio context
#endif
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return false;
    if (Exists("/dev/snd")) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && (Exists(std::string(runtime) + "/pulse/native") || Exists(std::string(runtime) + "/pipewire-0")))
        return false;
    return true;
}

}  // namespace

std::unique_ptr<AudioDevice> CreateMixerDevice() {
    if (NoSoundAnywhere()) {
        // Nothing could be heard: no device, so no mixing thread, no clip is ever made for it and
        // nothing waits for a silent output to drain at exit.
        Log::Warning("Audio: no sound card or sound server found; playing silently");
        return nullptr;
    }
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    auto device = std::make_unique<MixerDevice>();
    bool open = initialised && device->Open();
    if (!open) {
        const std::string reason = SDL_GetError();
        bool fallback = false;
        if (initialised) {
            // The driver started but no device opened (no sound card): swap the driver in place.
            fallback = SDL_AudioInit("dummy") == 0;
        } else {
            // The chosen driver did not start at all. The override beats SDL_AUDIODRIVER in the
            // environment; it is reset at once so that a later start chooses freely again.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            fallback = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        }
        open = fallback && device->Open();
        if (!open) {
            Log::Warning("Audio: no sound output (" + reason + "; " + SDL_GetError() + "); playing silently");
            if (initialised || fallback) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        Log::Warning("Audio: no sound device (" + reason + "); playing silently");
    }
    device->HoldSubsystem();
    return device;
}

}  // namespace sb
