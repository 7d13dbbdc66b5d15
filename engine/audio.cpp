// Audio clips, sources and the audio service: playback simulated in unscaled time, with an optional
// output device that follows the simulation.
//
// The simulation is authoritative: positions advance by the frame's unscaled time and a
// non-looping sound ends when its clip's length has elapsed, device or not. The device is told
// what to start, pause, resume, stop and how loud, and mixes on its own clock. That keeps what the
// game reads deterministic and identical headless and on the desktop; the two clocks are both real
// time, so they drift by no more than the device's buffer latency per sound.
#include <algorithm>
#include <cmath>

#include "engine/audio_device.h"
#include "platform/engine/audio.h"
#include "platform/engine/world.h"
#include "platform/trace.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// AudioClip

bool AudioClip::CheckFormat(const std::string& name, int sampleRate, int channels, double seconds) {
    // Only judges and logs; each caller replaces a rejected clip with an empty one. It must run
    // before code that divides by the rate or the channel count.
    if (sampleRate < 1 || sampleRate > kMaxSampleRate || channels < 1 || channels > kMaxChannels) {
        Log::Error("Audio clip \"" + name + "\" has an invalid format (" + std::to_string(sampleRate) + " Hz, " +
                   std::to_string(channels) + " channels)");
        return false;
    }
    // Written so that NaN fails too.
    if (!(seconds >= 0 && seconds <= kMaxSeconds && seconds * sampleRate * channels <= kMaxSamples)) {
        Log::Error("Audio clip \"" + name + "\" has an invalid length (" + std::to_string(seconds) + " s)");
        return false;
    }
    return true;
}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {
    // Protects the divisions below: a rate or channel count under 1 gives a length of 0 here and
    // is then rejected by CheckFormat.
    const bool formatOk = sampleRate_ >= 1 && channels_ >= 1;
    const double seconds =
        formatOk ? static_cast<double>(samples_.size() / static_cast<std::size_t>(channels_)) / sampleRate_ : 0.0;
    if (!CheckFormat(name_, sampleRate_, channels_, seconds)) {
        // A rejected clip turns into a valid, empty one, so the code after this can still divide
        // by its rate and channels.
        sampleRate_ = 44100;
        channels_ = 1;
        samples_.clear();
    }
    // Samples are interleaved, one per channel in each frame. Seven samples in stereo keep six,
    // which makes three frames.
    const std::size_t whole = samples_.size() - samples_.size() % static_cast<std::size_t>(channels_);
    if (whole != samples_.size()) {
        Log::Warning("Audio clip \"" + name_ + "\" ends in a partial frame; it was dropped");
        samples_.resize(whole);
    }
    Sanitize(samples_);
    frames_ = samples_.size() / static_cast<std::size_t>(channels_);
    lengthSeconds_ = static_cast<double>(frames_) / sampleRate_;
}

// The frame count and length are fixed before the samples exist, so playback can be timed while
// the clip is still being made.
AudioClip::AudioClip(DeferredTag, std::string name, int sampleRate, int channels, std::size_t frames)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), frames_(frames) {
    lengthSeconds_ = static_cast<double>(frames_) / sampleRate_;
    // A clip without frames has nothing to wait for and is ready at once.
    ready_.store(frames_ == 0, std::memory_order_release);
}

void AudioClip::Sanitize(std::vector<float>& samples) {
    // Only NaN differs from itself; it becomes silence. Infinities are clamped like other values
    // out of range.
    for (float& s : samples) s = s == s ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::CreateDeferred(std::string name, int sampleRate, int channels, double seconds,
                                                     std::function<void()> whenNeeded) {
    if (!CheckFormat(name, sampleRate, channels, seconds))
        return std::make_shared<AudioClip>(DeferredTag{}, std::move(name), 44100, 1, 0);
    // Adding 0.5 rounds to the nearest frame, so a product a hair under a whole number does not
    // lose one.
    const std::size_t frames = static_cast<std::size_t>(seconds * sampleRate + 0.5);
    auto clip = std::make_shared<AudioClip>(DeferredTag{}, std::move(name), sampleRate, channels, frames);
    // A clip that is already ready, such as a rejected one, never calls back and so does not keep
    // the callback.
    if (!clip->ready()) clip->whenNeeded_ = std::move(whenNeeded);
    return clip;
}

// The samples lie within -1 to 1 after Sanitize, so the scaled values fit 16 bits: 1.0 becomes
// 32767 and -1.0 becomes -32767. A second call finds no float samples and does nothing.
void AudioClip::KeepAs16Bit() const {
    if (!ready() || samples_.empty()) return;
    samples16_.resize(samples_.size());
    for (std::size_t i = 0; i < samples_.size(); ++i)
        samples16_[i] = static_cast<int16_t>(std::lrint(samples_[i] * 32767.0f));
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<float>().swap(samples_);
}

void AudioClip::Request() const {
    if (!whenNeeded_) return;
    // Moved out first: the callback runs once even if it reaches this clip again.
    std::function<void()> f = std::move(whenNeeded_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly for the
    // test at the top.
    whenNeeded_ = nullptr;
    if (!ready()) f();
}

// Only the first delivery counts. The samples are fitted to the frame count announced earlier,
// since playback already relies on it: a short buffer is padded with silence, a long one is cut.
void AudioClip::Complete(std::vector<float> samples) {
    if (ready()) return;
    samples.resize(frames_ * static_cast<std::size_t>(channels_), 0.0f);
    Sanitize(samples);
    samples_ = std::move(samples);
    // Set last and with release order, so that a thread that sees the flag through an acquire load
    // also sees the samples.
    ready_.store(true, std::memory_order_release);
}

AudioClipPtr AudioClip::Create(std::string name, int sampleRate, int channels, std::vector<float> samples) {
    return std::make_shared<AudioClip>(std::move(name), sampleRate, channels, std::move(samples));
}

// ---------------------------------------------------------------------------------------------
// AudioSource

AudioSource::~AudioSource() { Unregister(); }

// Runs from both OnDestroyed and the destructor; the second call finds no service and returns.
// Voices are stopped first because they point back to this source.
void AudioSource::Unregister() {
    if (!audio_) return;
    audio_->StopAllOf(*this);
    audio_->Unregister(*this);
}

void AudioSource::OnCreated() { world().audio().Register(*this); }

void AudioSource::OnEnabled() {
    if (playOnEnable_ && clip_) Play();
}

void AudioSource::OnDisabled() {
    if (audio_) audio_->StopAllOf(*this);
}

void AudioSource::OnDestroyed() { Unregister(); }

// A true result also guarantees that audio_ is set, which Play and PlayOneShot rely on. The
// warning is given once per source.
bool AudioSource::CanPlay() {
    if (alive() && isActiveAndEnabled()) {
        // Another component's created hook may play this source before its own created hook ran.
        if (!audio_) world().audio().Register(*this);
        return true;
    }
    if (!warnedInactive_) {
        warnedInactive_ = true;
        Log::Warning("Audio source on \"" + gameObject().name() + "\" cannot play while inactive");
    }
    return false;
}

// Setting the same clip leaves it playing. Another clip stops the main voice without starting a
// new one, and one-shots play on.
void AudioSource::SetClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    clip_ = std::move(clip);
    if (audio_ && mainVoice_ >= 0) audio_->StopVoice(mainVoice_);
}

// Volume changes reach the device at once: a fade sets the volume once per frame, after the
// service's own update.
void AudioSource::SetVolume(float v) {
    volume_ = Clamp01(v);
    if (audio_) audio_->PushVolumes(this);
}

void AudioSource::SetMute(bool on) {
    mute_ = on;
    if (audio_) audio_->PushVolumes(this);
}

void AudioSource::SetLoop(bool on) {
    loop_ = on;
    if (audio_ && mainVoice_ >= 0) audio_->SetVoiceLoop(mainVoice_, on);
}

// Always restarts from the beginning. Stopping first frees the old voice for reuse. If no voice
// can be had, StartVoice gives -1 and the source counts as not playing.
void AudioSource::Play() {
    if (!CanPlay()) return;
    if (mainVoice_ >= 0) audio_->StopVoice(mainVoice_);
    if (clip_) mainVoice_ = audio_->StartVoice(*this, clip_, false, 1.0f);
}

void AudioSource::Pause() {
    if (audio_) audio_->SetPausedAllOf(*this, true);
}

void AudioSource::UnPause() {
    if (audio_) audio_->SetPausedAllOf(*this, false);
}

void AudioSource::Stop() {
    if (audio_) audio_->StopAllOf(*this);
}

// One-shots never become the main voice, so several can overlap, and isPlaying, isPaused and time
// ignore them. Pause and Stop still affect them.
void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip || !CanPlay()) return;
    if (Tracing()) Trace("sfx", {{"clip", clip->name()}, {"volume", Clamp01(volumeScale)}});
    audio_->StartVoice(*this, std::move(clip), true, Clamp01(volumeScale));
}

bool AudioSource::isPlaying() const { return audio_ && mainVoice_ >= 0 && !audio_->voices_[mainVoice_].paused; }

bool AudioSource::isPaused() const { return audio_ && mainVoice_ >= 0 && audio_->voices_[mainVoice_].paused; }

float AudioSource::time() const {
    return audio_ && mainVoice_ >= 0 ? static_cast<float>(audio_->voices_[mainVoice_].position) : 0.0f;
}

int AudioSource::voiceCount() const {
    if (!audio_) return 0;
    int n = 0;
    for (const auto& v : audio_->voices_) n += v.source == this;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Audio

Audio::Audio(World& world) : world_(world) {}

Audio::~Audio() {
    // Sources normally leave before the service; any left over forget it.
    for (AudioSource* s : sources_) {
        s->audio_ = nullptr;
        s->mainVoice_ = -1;
    }
    for (auto& v : voices_) v = Voice{};
    device_.reset();
}

void Audio::SetMasterVolume(float v) {
    const float clamped = Clamp01(v);
    if (Tracing() && (!masterVolumeSet_ || clamped != masterVolume_)) Trace("audio.volume", {{"master", clamped}});
    masterVolumeSet_ = true;
    masterVolume_ = clamped;
    PushVolumes();
}

int Audio::activeVoices() const {
    int n = 0;
    for (const auto& v : voices_) n += v.source != nullptr;
    return n;
}

// Loss of focus is kept apart from each voice's own pause, so a sound the game had paused stays
// paused when focus returns.
void Audio::SetApplicationFocus(bool hasFocus) {
    if (held_ == !hasFocus) return;
    held_ = !hasFocus;
    if (!device_) return;
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[i];
        if (!v.source || !v.onDevice || v.paused) continue;
        held_ ? device_->Pause(i) : device_->Resume(i);
    }
}

// Voices survive a change of device: the old one is told to stop, and the new one picks up each
// sound at its simulated position. Clips that are not ready are requested here and started later
// by Update.
void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
    if (device_)
        for (int i = 0; i < kMaxVoices; ++i)
            if (voices_[i].onDevice) device_->Stop(i);
    for (auto& v : voices_) v.onDevice = false;
    device_ = std::move(device);
    if (!device_) return;
    for (const auto& clip : preloaded_) clip->ready() ? device_->Prepare(clip) : clip->Request();
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!voices_[i].source) continue;
        voices_[i].clip->ready() ? StartOnDevice(i) : voices_[i].clip->Request();
    }
}

void Audio::StartOnDevice(int index) {
    Voice& v = voices_[index];
    v.onDevice = true;
    v.sentVolume = EffectiveVolume(v);
    device_->Start(index, v.clip, v.position, v.loop, v.sentVolume);
    // A voice that is paused or held still has to exist on the device, so it is started and paused
    // right away; a later Resume then has something to act on.
    if (v.paused || held_) device_->Pause(index);
}

// Each clip is listed once. Without a device nothing is requested yet; SetDevice goes through the
// list when one arrives.
void Audio::Preload(const AudioClipPtr& clip) {
    if (!clip) return;
    if (std::find(preloaded_.begin(), preloaded_.end(), clip) != preloaded_.end()) return;
    preloaded_.push_back(clip);
    if (!clip->ready()) {
        waitingPreloads_.push_back(clip);
        if (device_) clip->Request();
    } else if (device_) {
        device_->Prepare(clip);
    }
}

void Audio::Update(float unscaledDelta) {
    // Held sounds stand still while the application is out of focus.
    const double dt = unscaledDelta > 0 && !held_ ? unscaledDelta : 0.0;
    const uint64_t frame = world_.time().frameCount;
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = voices_[i];
        // A sound started during this frame is at its start at the frame's end.
        if (!v.source || v.paused || v.startFrame == frame) continue;
        v.position += dt;
        const double length = v.clip->lengthSeconds();
        if (v.position < length) continue;
        // A looping clip of 1 s at 0.95 that advances by 0.1 goes on at 0.05. An empty looping
        // clip ends instead, since fmod by zero gives NaN.
        if (v.loop && length > 0)
            v.position = std::fmod(v.position, length);
        else
            FinishVoice(i);
    }
    if (device_) {
        // Deferred clips that became ready: prepare them, and let their voices be heard from
        // where the simulation has them now.
        for (std::size_t i = 0; i < waitingPreloads_.size();) {
            // The index moves on only when the entry stays; after an erase the next clip sits at
            // the same index.
            if (!waitingPreloads_[i]->ready()) {
                ++i;
                continue;
            }
            device_->Prepare(waitingPreloads_[i]);
            waitingPreloads_.erase(waitingPreloads_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        for (int i = 0; i < kMaxVoices; ++i)
            if (voices_[i].source && !voices_[i].onDevice && voices_[i].clip->ready()) StartOnDevice(i);
    }
    PushVolumes();
    if (device_) device_->Update();
}

// Uses the first free voice, or else cuts off the oldest one-shot. Main voices are never
// displaced, so when they fill all voices the new sound is refused with -1.
int Audio::StartVoice(AudioSource& source, AudioClipPtr clip, bool oneShot, float scale) {
    int slot = -1;
    int oldestOneShot = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[i];
        if (!v.source) {
            slot = i;
            break;
        }
        // Serials rise with every start, so the lowest one marks the oldest sound.
        if (v.oneShot && (oldestOneShot < 0 || v.serial < voices_[oldestOneShot].serial)) oldestOneShot = i;
    }
    if (slot < 0) {
        if (oldestOneShot < 0) {
            if (!warnedFull_) {
                warnedFull_ = true;
                Log::Warning("Audio: all " + std::to_string(kMaxVoices) + " voices are playing; \"" + clip->name() +
                             "\" was not played");
            }
            return -1;
        }
        StopVoice(oldestOneShot);
        slot = oldestOneShot;
    }
    Voice& v = voices_[slot];
    v.source = &source;
    v.clip = std::move(clip);
    v.position = 0;
    v.scale = scale;
    v.oneShot = oneShot;
    v.loop = !oneShot && source.loop_;
    v.paused = false;
    v.onDevice = false;
    v.startFrame = world_.time().frameCount;
    v.serial = nextSerial_++;
    v.sentVolume = EffectiveVolume(v);
    // A clip without samples yet still runs silently in the simulation. If it becomes ready 0.3 s
    // later, Update starts it on the device at 0.3 s, not at its beginning.
    if (device_) v.clip->ready() ? StartOnDevice(slot) : v.clip->Request();
    return slot;
}

void Audio::StopVoice(int index) {
    Voice& v = voices_[index];
    if (!v.source) return;
    if (!v.oneShot && v.source->mainVoice_ == index) v.source->mainVoice_ = -1;
    if (device_ && v.onDevice) device_->Stop(index);
    // Resetting the voice drops its hold on the clip and, with no source, marks it free.
    v = Voice{};
}

// For sounds that reached their end: the device hears Finished here, where StopVoice sends Stop.
// The voice must be in use.
void Audio::FinishVoice(int index) {
    Voice& v = voices_[index];
    if (!v.oneShot && v.source->mainVoice_ == index) v.source->mainVoice_ = -1;
    if (device_ && v.onDevice) device_->Finished(index);
    v = Voice{};
}

void Audio::StopAllOf(const AudioSource& source) {
    for (int i = 0; i < kMaxVoices; ++i)
        if (voices_[i].source == &source) StopVoice(i);
}

void Audio::SetPausedAllOf(const AudioSource& source, bool paused) {
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = voices_[i];
        if (v.source != &source || v.paused == paused) continue;
        v.paused = paused;
        // While held, the device is already silent, so only the flag changes; SetApplicationFocus
        // later resumes just the voices that are not paused.
        if (device_ && v.onDevice && !held_) paused ? device_->Pause(i) : device_->Resume(i);
    }
}

void Audio::SetVoiceLoop(int index, bool loop) {
    Voice& v = voices_[index];
    if (v.loop == loop) return;
    v.loop = loop;
    if (device_ && v.onDevice) device_->SetLoop(index, loop);
}

// The factors multiply: master 0.5, source 0.8 and scale 0.5 give 0.2. Mute only silences; the
// position keeps advancing.
float Audio::EffectiveVolume(const Voice& v) const {
    return v.source->mute_ ? 0.0f : masterVolume_ * v.source->volume_ * v.scale;
}

void Audio::PushVolumes(const AudioSource* only) {
    if (!device_) return;
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = voices_[i];
        if (!v.source || !v.onDevice || (only && v.source != only)) continue;
        const float e = EffectiveVolume(v);
        // The last sent value is remembered, so the update in each frame reaches the device only
        // for voices whose volume changed.
        if (e == v.sentVolume) continue;
        v.sentVolume = e;
        device_->SetVolume(i, e);
    }
}

void Audio::Register(AudioSource& source) {
    // CanPlay may have registered the source before OnCreated does; a second entry would be wrong,
    // so it is ignored.
    if (source.audio_) return;
    source.audio_ = this;
    sources_.push_back(&source);
}

// The source's voices must be stopped before this, since they hold a pointer to it and read its
// volume.
void Audio::Unregister(AudioSource& source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
    source.audio_ = nullptr;
    source.mainVoice_ = -1;
}

}  // namespace sb
