// The SDL2_mixer output device. Each voice of the audio service is one mixer channel; each clip is
// converted once to the output format and kept while anything may still play it.
#include "engine/sdl/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace sb {

namespace {

constexpr int kRequestedFrequency = 44100;
constexpr int kRequestedChannels = 2;
constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz
// The silent (dummy) driver plays nothing, so its buffer sets nothing audible; SDL waits two
// buffers for the output to drain when the device closes, so a short one closes in a few ms.
constexpr int kSilentBufferFrames = 128;
constexpr int kPruneInterval = 120;  // frames between looks for clips nobody holds any more

int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// A clip in the output format. The mixer reads the bytes from its own thread. They are the clip's
// own 16-bit samples when the output is 16-bit at the clip's rate and channel count, otherwise a
// converted copy kept here.
struct ConvertedClip {
    AudioClipPtr clip;
    std::vector<Uint8> pcm;
    const Uint8* bytes = nullptr;
    std::size_t size = 0;
};

struct Channel {
    // The chunk handed to the mixer: it points into the clip's bytes (from an offset when a sound
    // resumes mid-clip). Owned here so that playing allocates nothing.
    Mix_Chunk chunk{};
    ConvertedClip* data = nullptr;
    bool loopingOnMixer = false;  // started with endless loops
    bool loopPending = false;     // should loop but plays a single pass: restart it looped when it ends
};

class MixerDevice final : public AudioDevice {
public:
    MixerDevice(int frequency, Uint16 format, int channels)
        : frequency_(frequency),
          format_(format),
          channels_(channels),
          frameBytes_(SDL_AUDIO_BITSIZE(format) / 8 * channels) {
        Mix_AllocateChannels(Audio::kMaxVoices);
        Mix_Volume(-1, MIX_MAX_VOLUME);
    }

    ~MixerDevice() override {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Prepare(const AudioClipPtr& clip) override {
        if (clip) Find(clip);
    }

    void Start(int voice, const AudioClipPtr& clip, double offsetSeconds, bool loop, float volume) override {
        if (!Valid(voice)) return;
        Channel& ch = channel_[voice];
        Mix_HaltChannel(voice);  // the mixer lets go of the chunk before it is changed
        ch.loopingOnMixer = false;
        ch.loopPending = false;
        ch.data = clip ? Find(clip) : nullptr;
        Mix_Volume(voice, MixVolume(volume));
        if (!ch.data || ch.data->size == 0) return;
        const std::size_t size = ch.data->size;
        std::size_t offset = static_cast<std::size_t>(std::max(0.0, offsetSeconds) * frequency_) * frameBytes_;
        if (offset >= size) {
            if (!loop) return;
            offset = 0;
        }
        SetChunk(ch, offset);
        if (loop && offset > 0) {
            // Finish this pass, then loop the whole clip (Update restarts it).
            Mix_PlayChannel(voice, &ch.chunk, 0);
            ch.loopPending = true;
        } else {
            Mix_PlayChannel(voice, &ch.chunk, loop ? -1 : 0);
            ch.loopingOnMixer = loop;
        }
    }

    void SetVolume(int voice, float volume) override {
        if (Valid(voice)) Mix_Volume(voice, MixVolume(volume));
    }

    void SetLoop(int voice, bool loop) override {
        if (!Valid(voice)) return;
        Channel& ch = channel_[voice];
        // A channel the mixer loops is cut when the simulation says its last pass ended (Finished).
        ch.loopPending = loop && !ch.loopingOnMixer;
    }

    void Pause(int voice) override {
        if (Valid(voice)) Mix_Pause(voice);
    }

    void Resume(int voice) override {
        if (Valid(voice)) Mix_Resume(voice);
    }

    void Stop(int voice) override {
        if (!Valid(voice)) return;
        Mix_HaltChannel(voice);
        Channel& ch = channel_[voice];
        ch.data = nullptr;
        ch.loopingOnMixer = false;
        ch.loopPending = false;
    }

    void Finished(int voice) override {
        if (!Valid(voice)) return;
        Channel& ch = channel_[voice];
        ch.loopPending = false;
        if (ch.loopingOnMixer) {
            Mix_HaltChannel(voice);
            ch.loopingOnMixer = false;
        }
        // Otherwise the mixer plays out what it still holds; ch.data stays until then.
    }

    void Update() override {
        for (int i = 0; i < Audio::kMaxVoices; ++i) {
            Channel& ch = channel_[i];
            if (!ch.loopPending || Mix_Playing(i)) continue;
            ch.loopPending = false;
            if (!ch.data || ch.data->size == 0) continue;
            SetChunk(ch, 0);
            Mix_PlayChannel(i, &ch.chunk, -1);
            ch.loopingOnMixer = true;
        }
        if (++framesSincePrune_ >= kPruneInterval) {
            framesSincePrune_ = 0;
            Prune();
        }
    }

private:
    static bool Valid(int voice) { return voice >= 0 && voice < Audio::kMaxVoices; }

    void SetChunk(Channel& ch, std::size_t offset) {
        ch.chunk.allocated = 0;                                       // the mixer must not free our bytes
        ch.chunk.abuf = const_cast<Uint8*>(ch.data->bytes) + offset;  // the mixer only reads it
        ch.chunk.alen = static_cast<Uint32>(ch.data->size - offset);
        ch.chunk.volume = MIX_MAX_VOLUME;
    }

    ConvertedClip* Find(const AudioClipPtr& clip) {
        for (auto& c : converted_)
            if (c->clip == clip) return c.get();
        converted_.push_back(std::make_unique<ConvertedClip>());
        ConvertedClip& c = *converted_.back();
        c.clip = clip;
        if (format_ == AUDIO_S16SYS && frequency_ == clip->frequency() && channels_ == clip->channels() &&
            clip->ready()) {
            // Already in the output's layout: the clip keeps only 16-bit samples, played as they are.
            clip->KeepAs16Bit();
            c.bytes = reinterpret_cast<const Uint8*>(clip->samples16().data());
            c.size = clip->samples16().size() * sizeof(int16_t);
        } else {
            Convert(*clip, c.pcm);
            c.bytes = c.pcm.data();
            c.size = c.pcm.size();
        }
        return &c;
    }

    // The clip's samples (float, or 16-bit once it keeps only those) at its rate and channel count
    // to the output's format, rate and channels. The stream's resampler keeps back the last stretch
    // of its input even when flushed, so silence is fed after the clip and the output is cut to the
    // clip's exact converted length.
    void Convert(const AudioClip& clip, std::vector<Uint8>& out) {
        out.clear();
        const bool floats = !clip.samples().empty();
        if (!floats && clip.samples16().empty()) return;
        const SDL_AudioFormat in = floats ? AUDIO_F32SYS : AUDIO_S16SYS;
        const void* data = floats ? static_cast<const void*>(clip.samples().data()) : clip.samples16().data();
        const std::size_t inBytes =
            floats ? clip.samples().size() * sizeof(float) : clip.samples16().size() * sizeof(int16_t);
        SDL_AudioStream* stream = SDL_NewAudioStream(in, static_cast<Uint8>(clip.channels()), clip.frequency(), format_,
                                                     static_cast<Uint8>(channels_), frequency_);
        if (!stream) {
            Log::Error("Audio clip \"" + clip.name() + "\" cannot be converted: " + SDL_GetError());
            return;
        }
        const std::size_t frames = static_cast<std::size_t>(
            std::llround(static_cast<double>(clip.frameCount()) * frequency_ / clip.frequency()));
        const std::size_t bytes = frames * frameBytes_;
        bool ok = Put(stream, static_cast<const Uint8*>(data), inBytes);
        // A quarter second of silence, at least 4096 frames: well beyond what the resampler holds.
        const std::vector<Uint8> silence(static_cast<std::size_t>(std::max(4096, clip.frequency() / 4)) *
                                             static_cast<std::size_t>(clip.channels()) * SDL_AUDIO_BITSIZE(in) / 8,
                                         0);
        if (ok) ok = Put(stream, silence.data(), silence.size());
        if (ok) ok = SDL_AudioStreamFlush(stream) == 0;
        if (ok) {
            out.resize(bytes);
            const int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size()));
            ok = got >= 0;
            // Should the stream give less than the clip's length, the rest stays silent.
            if (ok && static_cast<std::size_t>(got) < bytes)
                std::fill(out.begin() + got, out.end(), static_cast<Uint8>(SDL_AUDIO_ISSIGNED(format_) ? 0 : 0x80));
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

    // Frees converted clips that nothing else holds and no channel still plays.
    void Prune() {
        for (std::size_t i = 0; i < converted_.size();) {
            ConvertedClip* c = converted_[i].get();
            bool inUse = c->clip.use_count() > 1;
            for (int v = 0; v < Audio::kMaxVoices && !inUse; ++v)
                if (channel_[v].data == c) inUse = Mix_Playing(v) != 0;
            if (inUse) {
                ++i;
                continue;
            }
            for (auto& ch : channel_)
                if (ch.data == c) ch.data = nullptr;
            converted_.erase(converted_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    int frequency_;
    Uint16 format_;
    int channels_;
    std::size_t frameBytes_;
    Channel channel_[Audio::kMaxVoices];
    std::vector<std::unique_ptr<ConvertedClip>> converted_;
    int framesSincePrune_ = 0;
};

bool OpenMixer() {
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool silent = driver && std::strcmp(driver, "dummy") == 0;
    return Mix_OpenAudio(kRequestedFrequency, AUDIO_S16SYS, kRequestedChannels,
                         silent ? kSilentBufferFrames : kBufferFrames) == 0;
}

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
    // The device holds one reference on SDL's audio subsystem and gives it back when destroyed.
    const bool nothing = NoSoundAnywhere();
    if (nothing) SDL_ClearError();
    const bool initialised = !nothing && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    bool open = initialised && OpenMixer();
    if (!open) {
        const std::string reason = nothing ? std::string("no sound card or sound server found") : SDL_GetError();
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
        open = fallback && OpenMixer();
        if (!open) {
            Log::Warning("Audio: no sound output (" + reason + "; " + SDL_GetError() + "); playing silently");
            if (initialised || fallback) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        Log::Warning("Audio: no sound device (" + reason + "); playing silently");
    }
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // The mixer marks a paused channel with the tick count of the pause; at tick 0 the pause would
    // not hold. Only the first millisecond after SDL starts is affected.
    if (SDL_GetTicks() == 0) SDL_Delay(1);
    return std::make_unique<MixerDevice>(frequency, format, channels);
}

}  // namespace sb
