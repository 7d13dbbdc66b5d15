/*
 * Renders songs and single sounds from instrument descriptions into float sample buffers.
 * RenderNote makes one mono note from decaying partials, phase modulation and filtered noise under
 * an envelope; LoopRenderer and RenderShot place such notes on a beat grid and add them up. A loop
 * is circular: Step mixes one note per call, wrapping what rings past the end, and once the notes
 * run out it adds the echo, which needs the finished send buffer. A shot has a fixed length and is
 * cut and faded there instead. Normalize works separately on any finished buffer.
 */
#include "platform/engine/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sb::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kTableSize = 4096;

// One cycle of a sine, read with linear interpolation: far cheaper than std::sin per sample.
struct SineTable {
    // The extra entry repeats the start of the cycle, so that interpolating from index 4095 can
    // read v[i + 1].
    float v[kTableSize + 1];
    SineTable() {
        for (int i = 0; i <= kTableSize; ++i) v[i] = static_cast<float>(std::sin(kTwoPi * i / kTableSize));
    }
};

// Built before main, so that it outlives the worker that may still render while the program ends.
const SineTable kSine;

const SineTable& Table() { return kSine; }

// Phase in cycles, [0, 1).
inline float Sine(const SineTable& t, double phase) {
    const double x = phase * kTableSize;
    const int i = static_cast<int>(x);
    const float f = static_cast<float>(x - i);
    return t.v[i] + (t.v[i + 1] - t.v[i]) * f;
}

// Phase as a 32-bit fraction of a cycle: it wraps by itself.
inline float Sine32(const SineTable& t, uint32_t phase) {
    // The top 12 bits pick one of the 4096 entries and the low 20 bits are the fraction between
    // two: phase 0x40000000, a quarter cycle, gives index 1024, where the sine is 1.
    const uint32_t i = phase >> 20;
    const float f = static_cast<float>(phase & 0xFFFFFu) * (1.0f / 1048576.0f);
    return t.v[i] + (t.v[i + 1] - t.v[i]) * f;
}

constexpr double kCycle = 4294967296.0;  // one cycle in 32-bit phase units

// Rounding down rather than towards zero brings negative phases into range too: -0.25 becomes
// 0.75.
inline double Wrap(double phase) { return phase - std::floor(phase); }

// Per-sample factor of an exponential decay at `rate` per second.
inline double DecayFactor(double rate, int sampleRate) { return rate > 0 ? std::exp(-rate / sampleRate) : 1.0; }

// The sound of one note, mono, from its start until it has died away.
std::vector<float> RenderNote(const Instrument& ins, double freq, double length, float velocity, int rate,
                              uint32_t seed) {
    const SineTable& table = Table();
    const Envelope& e = ins.env;
    const double total = length + e.release;
    // The one added frame keeps the buffer from being empty. A length of 0.5 s with a release of
    // 0.25 s at 48000 Hz gives 36001 frames; an early break below leaves the rest silent.
    const std::size_t frames = static_cast<std::size_t>(std::max(0.0, total) * rate) + 1;
    std::vector<float> out(frames, 0.0f);

    // With detuning, a centre voice is joined by one above and one below: 12 cents is a factor of
    // about 1.007 either way.
    const int voices = ins.detuneCents > 0 ? 3 : 1;
    const double detune[3] = {1.0, std::pow(2.0, ins.detuneCents / 1200.0), std::pow(2.0, -ins.detuneCents / 1200.0)};
    const double voiceAmp[3] = {voices == 1 ? 1.0 : 0.5, 0.35, 0.35};
    const std::size_t partials = ins.partials.size();
    std::vector<uint32_t> phase(partials * static_cast<std::size_t>(voices), 0u);
    // Voices start at different phases so that the chorus does not begin as one loud peak.
    for (std::size_t i = 0; i < phase.size(); ++i) phase[i] = static_cast<uint32_t>((i % 3) * 0.37 * kCycle);
    std::vector<double> partialLevel(partials);
    std::vector<double> partialFactor(partials);
    for (std::size_t k = 0; k < partials; ++k) {
        partialLevel[k] = ins.partials[k].amp;
        partialFactor[k] = DecayFactor(ins.partials[k].decay, rate);
    }
    double modPhase = 0;
    double fmIndex = ins.fmIndex / kTwoPi;  // radians to cycles
    const double fmFactor = DecayFactor(ins.fmDecay, rate);
    // The pitch starts at pitchStart times the note's frequency, and the difference dies away: 2
    // starts an octave high and falls to the note.
    double glide = ins.pitchStart - 1.0;
    // The floor of 1e-4 avoids a division by zero when the time is 0, here and for the other times
    // below.
    const double glideFactor = DecayFactor(1.0 / std::max(1e-4f, ins.pitchTime), rate);
    double noiseLevel = ins.noise;
    const double noiseFactor = DecayFactor(ins.noiseDecay, rate);
    double cutoff = ins.noiseCutoffStart;
    const double cutoffFactor = DecayFactor(1.0 / std::max(1e-4f, ins.noiseSweep), rate);
    // Coefficient of a one-pole high-pass filter; 0 means that the filter is skipped.
    const double hpA = ins.noiseHighPass > 0 ? 1.0 / (1.0 + kTwoPi * ins.noiseHighPass / rate) : 0.0;
    double lp = 0, hp = 0, lastLp = 0, lpCoefficient = 0;
    // The added 1 keeps seed 0 from giving a zero state, which the xorshift below could never
    // leave.
    uint32_t noise = seed * 2654435761u + 1u;

    // Envelope: attack, then decay towards the sustain level, then the release after the length.
    const double attack = std::max(1e-4f, e.attack);
    const double decayFactor = DecayFactor(1.0 / std::max(1e-4f, e.decay), rate);
    // Starting from 1 - sustain makes the decay begin at level 1, just where the attack ends.
    double decayPart = 1.0 - e.sustain;
    double releaseFrom = -1;
    const std::size_t lengthFrames = static_cast<std::size_t>(length * rate);
    const double amp = ins.gain * velocity;

    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / rate;
        double held;
        if (t < attack) {
            held = t / attack;
        } else {
            held = e.sustain + decayPart;
            decayPart *= decayFactor;
        }
        double env = held;
        if (n >= lengthFrames) {
            // The level is caught once, on the first release frame, so a note shorter than its
            // attack fades from the level it had reached instead of jumping to full.
            if (releaseFrom < 0) releaseFrom = held;
            const double r = (t - length) / std::max(1e-4f, e.release);
            if (r >= 1) break;
            // The squared fall is steep at first: halfway through the release a quarter of the
            // level is left.
            env = releaseFrom * (1 - r) * (1 - r);
        }
        // A note without sustain is over once it has decayed to nothing.
        if (e.sustain <= 0 && t > attack && env < 1e-4 && noiseLevel * env < 1e-4) break;

        double f = freq * (1.0 + glide);
        glide *= glideFactor;
        // Vibrato of a fraction of a semitone: 2^x is 1 + x ln 2 closely enough.
        if (ins.vibratoDepth > 0 && t > ins.vibratoDelay)
            f *= 1.0 + 0.057762265 * ins.vibratoDepth * Sine(table, Wrap(ins.vibratoHz * t));
        uint32_t pm = 0;
        if (fmIndex > 1e-6) {
            // The detour through int64_t lets a negative offset wrap, where a direct conversion to
            // unsigned would be undefined: -0.25 cycles becomes 3221225472, the same as 0.75.
            pm = static_cast<uint32_t>(static_cast<int64_t>(fmIndex * Sine(table, modPhase) * kCycle));
            modPhase = Wrap(modPhase + f * ins.fmRatio / rate);
            fmIndex *= fmFactor;
        }
        double s = 0;
        for (int v = 0; v < voices; ++v) {
            // Phase units per sample: 480 Hz at 48000 Hz is a hundredth of a cycle, about
            // 42949673.
            const double inc = f * detune[v] / rate * kCycle;
            double vs = 0;
            for (std::size_t k = 0; k < partials; ++k) {
                uint32_t& p = phase[static_cast<std::size_t>(v) * partials + k];
                // The modulation shifts only the position that is read, not the stored phase, so
                // it does not build up into a change of pitch.
                vs += partialLevel[k] * Sine32(table, p + pm);
                p += static_cast<uint32_t>(static_cast<int64_t>(inc * ins.partials[k].ratio));
            }
            s += voiceAmp[v] * vs;
        }
        // Done once per sample, outside the voice loop, so that the voices of a partial fade
        // together.
        for (std::size_t k = 0; k < partials; ++k) partialLevel[k] *= partialFactor[k];
        if (noiseLevel > 1e-6) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Maps the 32-bit state to the range from -1 up to just below 1.
            const double white = static_cast<double>(noise) / 2147483648.0 - 1.0;
            // The filter's coefficient follows the gliding cutoff every 16 samples.
            if ((n & 15) == 0) lpCoefficient = 1.0 - std::exp(-kTwoPi * std::min(cutoff, rate * 0.45) / rate);
            lp += lpCoefficient * (white - lp);
            // The distance to the final cutoff shrinks by a constant factor per sample, so the
            // sweep may run up or down.
            cutoff = ins.noiseCutoff + (cutoff - ins.noiseCutoff) * cutoffFactor;
            double filtered = lp;
            if (hpA > 0) {
                hp = hpA * (hp + lp - lastLp);
                lastLp = lp;
                filtered = hp;
            }
            s += noiseLevel * filtered;
            noiseLevel *= noiseFactor;
        }
        out[n] = static_cast<float>(s * env * amp);
    }
    return out;
}

// Keeps left² + right² at 2 for every stereo position: the centre gives 1 and 1, hard left about
// 1.414 and 0. Values outside -1 to 1 are clamped.
void PanGains(float pan, int channels, float& left, float& right) {
    if (channels == 1) {
        left = right = 1;
        return;
    }
    const double theta = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kTwoPi / 8.0;
    left = static_cast<float>(std::sqrt(2.0) * std::cos(theta));
    right = static_cast<float>(std::sqrt(2.0) * std::sin(theta));
}

// Depends only on the position in the song, so the noise is the same in every rendering.
uint32_t NoteSeed(std::size_t part, std::size_t note) {
    return static_cast<uint32_t>(part * 7919 + note * 104729 + 17);
}

}  // namespace

// Pitch 69 is 440 Hz and each 12 steps double it: 81 gives 880 Hz.
double Frequency(int midiPitch) { return 440.0 * std::pow(2.0, (midiPitch - 69) / 12.0); }

// The buffers are sized from frames_ and channels_, so the class must declare those two before
// out_ and send_.
LoopRenderer::LoopRenderer(const Song& song, int rate, int channels)
    : song_(song),
      rate_(rate),
      channels_(static_cast<std::size_t>(channels)),
      frames_(static_cast<std::size_t>(std::llround(song.Seconds() * rate))),
      out_(frames_ * channels_, 0.0f),
      send_(frames_, 0.0f) {
    // An empty loop is finished at once, which keeps Step from taking a remainder by zero frames.
    finished_ = frames_ == 0;
}

// Returns true after mixing a note. The call that finds none left runs the echo and returns false,
// as do all later calls.
bool LoopRenderer::Step() {
    if (finished_) return false;
    // A loop rather than a single test, so that parts without notes are passed over.
    while (part_ < song_.parts.size() && note_ >= song_.parts[part_].notes.size()) {
        ++part_;
        note_ = 0;
    }
    if (part_ == song_.parts.size()) {
        Echo();
        finished_ = true;
        return false;
    }
    const Part& part = song_.parts[part_];
    const Note& note = part.notes[note_];
    float gl, gr;
    PanGains(part.pan, static_cast<int>(channels_), gl, gr);
    anySend_ = anySend_ || part.echoSend > 0;
    const double secondsPerBeat = 60.0 / song_.bpm;
    const std::vector<float> sound = RenderNote(*part.instrument, Frequency(note.pitch), note.length * secondsPerBeat,
                                                note.velocity, rate_, NoteSeed(part_, note_));
    const std::size_t start = static_cast<std::size_t>(std::llround(note.beat * secondsPerBeat * rate_)) % frames_;
    for (std::size_t n = 0; n < sound.size(); ++n) {
        const std::size_t at = (start + n) % frames_;  // what rings past the end wraps round
        const float v = sound[n] * part.gain;
        if (channels_ == 1) {
            out_[at] += v;
        } else {
            out_[at * channels_] += v * gl;
            out_[at * channels_ + 1] += v * gr;
        }
        // The send is mono and taken after the part's gain but before its panning.
        send_[at] += v * part.echoSend;
    }
    ++note_;
    return true;
}

// A ping-pong echo run round the loop several times, so that its tail wraps round too.
void LoopRenderer::Echo() {
    // Negative feedback turns the echo off, while 0 still gives one repeat. The clamp below needs
    // at least two frames for its bounds to be in order.
    if (!anySend_ || song_.echoFeedback < 0 || frames_ < 2) return;
    const double secondsPerBeat = 60.0 / song_.bpm;
    const std::size_t delay = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::llround(song_.echoBeats * secondsPerBeat * rate_)), 1, frames_ - 1);
    std::vector<float> left(frames_, 0.0f), right(frames_, 0.0f);
    const float fb = song_.echoFeedback;
    const float damp = std::clamp(song_.echoDamp, 0.0f, 0.95f);
    float lpL = 0, lpR = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (std::size_t n = 0; n < frames_; ++n) {
            // Adding frames_ first keeps the unsigned difference from going below zero: with 1000
            // frames and a delay of 300, frame 100 reads frame 800.
            const std::size_t from = (n + frames_ - delay) % frames_;
            lpL += (1 - damp) * (left[from] - lpL);
            lpR += (1 - damp) * (right[from] - lpR);
            // The send enters on the left only and the feedback crosses over: undamped, with
            // feedback 0.5, the repeats are left 1, right 0.5, left 0.25.
            left[n] = send_[from] + fb * lpR;
            right[n] = fb * lpL;
        }
    for (std::size_t n = 0; n < frames_; ++n) {
        if (channels_ == 1) {
            out_[n] += 0.5f * (left[n] + right[n]);
        } else {
            out_[n * channels_] += left[n];
            out_[n * channels_ + 1] += right[n];
        }
    }
    send_ = {};
}

// A cancel is noticed between notes and leaves a partial mix without the echo; a null `cancel`
// means that rendering runs to the end.
std::vector<float> RenderLoop(const Song& song, int rate, int channels, const std::atomic<bool>* cancel) {
    LoopRenderer r(song, rate, channels);
    while (r.Step())
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
    return r.Take();
}

// The same signal goes to every channel, and what lies past `seconds` is dropped.
std::vector<float> RenderShot(const Instrument& instrument, const std::vector<Note>& notes, float bpm, double seconds,
                              int rate, int channels) {
    const std::size_t frames = static_cast<std::size_t>(std::llround(seconds * rate));
    const std::size_t ch = static_cast<std::size_t>(channels);
    std::vector<float> out(frames * ch, 0.0f);
    const double secondsPerBeat = 60.0 / bpm;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Note& note = notes[i];
        const std::vector<float> sound = RenderNote(instrument, Frequency(note.pitch), note.length * secondsPerBeat,
                                                    note.velocity, rate, NoteSeed(0, i));
        const std::size_t start = static_cast<std::size_t>(std::llround(note.beat * secondsPerBeat * rate));
        for (std::size_t n = 0; n < sound.size() && start + n < frames; ++n)
            for (std::size_t c = 0; c < ch; ++c) out[(start + n) * ch + c] += sound[n];
    }
    // A short fade at the very end, in case a sound still rings there.
    const std::size_t fade = std::min<std::size_t>(frames, static_cast<std::size_t>(rate / 200));
    // Counts back from the last frame, which becomes 0. At 48000 Hz the fade covers 240 frames, or
    // 5 ms.
    for (std::size_t n = 0; n < fade; ++n) {
        const float g = static_cast<float>(n) / static_cast<float>(fade);
        for (std::size_t c = 0; c < ch; ++c) out[(frames - 1 - n) * ch + c] *= g;
    }
    return out;
}

Measured Measure(const std::vector<float>& samples) {
    Measured m;
    double sum = 0;
    for (float s : samples) {
        m.peak = std::max(m.peak, static_cast<double>(std::fabs(s)));
        sum += static_cast<double>(s) * s;
    }
    m.rms = samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
    return m;
}

// Returns the scale applied before any bending of peaks; silent or empty input stays as it is and
// gives 1.
double Normalize(std::vector<float>& samples, const Levels& levels) {
    const Measured m = Measure(samples);
    if (m.peak <= 0 || m.rms <= 0) return 1;
    double scale = levels.targetRms / m.rms;
    const double knee = levels.peakCeiling * levels.knee;
    // Without a knee (or when the peaks fit anyway) the peak may decide the scale.
    if (levels.knee >= 1 || m.peak * scale <= knee) scale = std::min(scale, levels.peakCeiling / m.peak);
    const double room = levels.peakCeiling - knee;
    for (float& s : samples) {
        double x = s * scale;
        // Above the knee, peaks bend smoothly towards the ceiling and never reach it.
        const double a = std::fabs(x);
        // With a ceiling of 0.9 and a knee of 0.8, bending starts at 0.72 and a scaled sample of
        // 0.9 becomes about 0.857.
        if (a > knee && room > 0) x = std::copysign(knee + room * std::tanh((a - knee) / room), x);
        s = static_cast<float>(x);
    }
    return scale;
}

}  // namespace sb::synth
