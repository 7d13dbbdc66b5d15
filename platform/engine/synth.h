// A small synthesizer for the sounds made at load time: instruments (partials, FM,
// filtered noise, pitch glide, envelopes), notes on a beat grid, songs of parts with an echo send,
// rendered to interleaved float samples. Songs render as seamless loops: whatever rings past the
// end (releases, echoes) wraps round to the start, so the loop point has no click or gap.
#pragma once

#include <atomic>
#include <vector>

namespace sb::synth {

// Attack (linear), decay towards the sustain level (exponential, time constant `decay`), and a
// release of `release` seconds after the note's length.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.2f;
    float sustain = 0.0f;
    float release = 0.05f;
};

// One sine partial: frequency ratio to the note, amplitude, and its own decay rate (1/s).
struct Partial {
    float ratio = 1;
    float amp = 1;
    float decay = 0;
};

struct Instrument {
    std::vector<Partial> partials{{1, 1, 0}};
    Envelope env;
    // Phase modulation of every partial by a sine at fmRatio × the note's frequency; the index
    // decays at fmDecay (1/s): a bell or electric-piano attack that mellows.
    float fmRatio = 0;
    float fmIndex = 0;
    float fmDecay = 0;
    // Pitch starts at pitchStart × the note's frequency and glides to it with time constant
    // pitchTime (a drum's thump).
    float pitchStart = 1;
    float pitchTime = 0.05f;
    // Vibrato in semitones, after vibratoDelay seconds.
    float vibratoHz = 0;
    float vibratoDepth = 0;
    float vibratoDelay = 0.2f;
    // Extra voices detuned by ± detuneCents (a chorus); 1 voice when 0.
    float detuneCents = 0;
    // White noise through a low-pass (its cutoff glides from noiseCutoffStart to noiseCutoff
    // with time constant noiseSweep) and a high-pass; decays at noiseDecay (1/s).
    float noise = 0;
    float noiseCutoffStart = 8000;
    float noiseCutoff = 8000;
    float noiseSweep = 0.05f;
    float noiseHighPass = 0;
    float noiseDecay = 0;
    float gain = 1;
};

// A note on the beat grid: start beat, length in beats, MIDI pitch (69 = A4 = 440 Hz), velocity.
struct Note {
    float beat;
    float length;
    int pitch;
    float velocity = 1;
};

struct Part {
    const Instrument* instrument;
    std::vector<Note> notes;
    float pan = 0;  // -1 left .. 1 right
    float gain = 1;
    float echoSend = 0;  // share sent to the song's echo
};

struct Song {
    float bpm = 120;
    int beats = 32;
    std::vector<Part> parts;
    float echoBeats = 0.75f;  // delay of the echo
    float echoFeedback = 0.35f;
    float echoDamp = 0.35f;  // low-pass in the echo's loop, 0 (none) .. 1
    double Seconds() const { return beats * 60.0 / bpm; }
};

// Level targets of a finished clip: the RMS to reach and a peak that is never passed. Peaks
// above knee × ceiling are bent softly towards the ceiling (a limiter for a drum's few loudest
// moments); a knee of 1 scales the whole clip down instead.
struct Levels {
    double targetRms;
    double peakCeiling;
    double knee = 1;
};

struct Measured {
    double peak = 0;
    double rms = 0;
};

double Frequency(int midiPitch);

// Renders a song as one seamless loop of exactly round(Seconds() × rate) frames, stereo
// (channels 2) or mono, one note (or, at the end, the echo) per step, so that the work can be
// spread over frames where no worker thread exists.
class LoopRenderer {
public:
    LoopRenderer(const Song& song, int rate, int channels);
    // Renders the next note, or the echo once every note is in. Returns false once finished.
    bool Step();
    bool finished() const { return finished_; }
    // The finished loop (moved out).
    std::vector<float> Take() { return std::move(out_); }

private:
    void Echo();

    const Song& song_;
    int rate_;
    std::size_t channels_;
    std::size_t frames_;
    std::vector<float> out_;
    std::vector<float> send_;  // mono feed of the echo
    std::size_t part_ = 0;
    std::size_t note_ = 0;
    bool anySend_ = false;
    bool finished_ = false;
};

// The whole loop at once; stops early, leaving silence, once `cancel` turns true.
std::vector<float> RenderLoop(const Song& song, int rate, int channels, const std::atomic<bool>* cancel = nullptr);
// A one-shot of `seconds`: the notes at times beat × 60 / bpm, nothing wraps.
std::vector<float> RenderShot(const Instrument& instrument, const std::vector<Note>& notes, float bpm, double seconds,
                              int rate, int channels);

Measured Measure(const std::vector<float>& samples);
// Scales to the target RMS; peaks beyond the knee bend towards the ceiling. Where no knee is
// set and the target would pass the ceiling, the peak sits on the ceiling instead. Returns the
// scale applied.
double Normalize(std::vector<float>& samples, const Levels& levels);

}  // namespace sb::synth
