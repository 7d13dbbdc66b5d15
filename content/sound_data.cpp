/*
 * Describes four effects and three looping songs as plain numbers; no samples are made here.
 * Instruments are constants, each filled by a lambda that runs on the spot and sets only some
 * fields, leaving the rest at their defaults. The Make functions fill the notes of each part and
 * then copy the parts into a song. Parts and effects hold the address of their instrument, so it
 * must outlive them. The accessors build their data on the first call and return the same object
 * from then on.
 */
#include "content/sound_data.h"

#include <vector>

namespace sb::content::sounds {

namespace {

using synth::Envelope;
using synth::Instrument;
using synth::Note;
using synth::Part;
using synth::Partial;
using synth::Song;

// ---------------------------------------------------------------------------------------------
// Instruments

// Effects.
const Instrument kCrashIns = [] {
    Instrument i;
    i.partials = {{1, 1, 7}, {1.5f, 0.45f, 11}, {2.1f, 0.2f, 16}};
    i.pitchStart = 2.6f;
    i.pitchTime = 0.06f;
    i.noise = 1.3f;
    // The start cutoff is twenty times the final one, 7000 against 350, so the burst begins bright
    // and turns dull. Instruments with two equal cutoffs have no such change.
    i.noiseCutoffStart = 7000;
    i.noiseCutoff = 350;
    i.noiseSweep = 0.14f;
    i.noiseDecay = 4.5f;
    i.env = {0.002f, 0.45f, 0, 0.05f};
    return i;
}();

const Instrument kGemIns = [] {
    Instrument i;
    i.partials = {{1, 1, 3}, {2, 0.3f, 5}, {3, 0.1f, 9}};
    i.fmRatio = 3.5f;
    i.fmIndex = 1.1f;
    i.fmDecay = 12;
    i.env = {0.002f, 0.3f, 0, 0.08f};
    return i;
}();

const Instrument kTurnIns = [] {
    Instrument i;
    // 2.7 is not a whole multiple of the base, so this partial is inharmonic and the sound is
    // closer to a knock than to a clear tone.
    i.partials = {{1, 1, 28}, {2.7f, 0.3f, 55}};
    i.pitchStart = 1.15f;
    i.pitchTime = 0.012f;
    i.env = {0.0015f, 0.05f, 0, 0.02f};
    return i;
}();

const Instrument kConfirmIns = [] {
    Instrument i;
    i.partials = {{1, 1, 0}, {2, 0.3f, 20}, {3, 0.1f, 30}};
    i.env = {0.002f, 0.1f, 0, 0.04f};
    return i;
}();

// Menu: a warm pad, an electric piano, a round bass, a breathy lead, a soft shaker.
const Instrument kPad = [] {
    Instrument i;
    i.partials = {{1, 1, 0}, {2, 0.22f, 0}, {3, 0.07f, 0}};
    i.detuneCents = 7;
    // The first and last values, 1.2 and 1.6, are the longest of their kind among these
    // instruments. The pad's chords last 8 beats, 5 s at 96 bpm, which leaves room for them.
    i.env = {1.2f, 2.5f, 0.75f, 1.6f};
    return i;
}();

const Instrument kEPiano = [] {
    Instrument i;
    i.partials = {{1, 1, 0.8f}, {2, 0.12f, 4}};
    i.fmRatio = 1;
    i.fmIndex = 2.0f;
    i.fmDecay = 5;
    i.env = {0.003f, 0.5f, 0, 0.25f};
    return i;
}();

const Instrument kRoundBass = [] {
    Instrument i;
    i.partials = {{1, 1, 0}, {2, 0.35f, 3}, {3, 0.08f, 6}};
    i.env = {0.012f, 0.9f, 0.55f, 0.18f};
    return i;
}();

const Instrument kFlute = [] {
    Instrument i;
    i.partials = {{1, 1, 0}, {2, 0.12f, 0}, {3, 0.04f, 0}};
    i.vibratoHz = 5;
    i.vibratoDepth = 0.12f;
    i.vibratoDelay = 0.25f;
    i.noise = 0.04f;
    i.noiseCutoffStart = 3000;
    i.noiseCutoff = 3000;
    i.env = {0.07f, 0.6f, 0.7f, 0.35f};
    return i;
}();

const Instrument kShaker = [] {
    Instrument i;
    // The empty list leaves noise as the only source set up here.
    i.partials = {};
    i.noise = 1;
    i.noiseCutoffStart = 11000;
    i.noiseCutoff = 11000;
    i.noiseHighPass = 5000;
    i.env = {0.004f, 0.035f, 0, 0.02f};
    return i;
}();

// Run: kick, clap, hat, a plucked bass, a bright pluck lead, offbeat chord stabs.
const Instrument kKick = [] {
    Instrument i;
    i.partials = {{1, 1, 0}, {2, 0.12f, 25}};
    i.pitchStart = 3.2f;
    i.pitchTime = 0.028f;
    i.env = {0.0015f, 0.13f, 0, 0.03f};
    return i;
}();

const Instrument kClap = [] {
    Instrument i;
    i.partials = {{1, 0.35f, 30}};
    i.noise = 1;
    i.noiseCutoffStart = 6500;
    i.noiseCutoff = 5000;
    i.noiseHighPass = 900;
    i.noiseDecay = 16;
    i.env = {0.0015f, 0.16f, 0, 0.04f};
    return i;
}();

const Instrument kHat = [] {
    Instrument i;
    i.partials = {};
    i.noise = 1;
    i.noiseCutoffStart = 14000;
    i.noiseCutoff = 14000;
    i.noiseHighPass = 7000;
    i.env = {0.001f, 0.025f, 0, 0.015f};
    return i;
}();

const Instrument kPluckBass = [] {
    Instrument i;
    // The second values follow 1/n for the first six harmonics (1, 0.5, 0.33 and so on), the
    // series of a sawtooth.
    i.partials = {{1, 1, 0}, {2, 0.5f, 6}, {3, 0.33f, 9}, {4, 0.25f, 12}, {5, 0.2f, 15}, {6, 0.16f, 18}};
    i.env = {0.003f, 0.16f, 0.45f, 0.05f};
    return i;
}();

const Instrument kPluckLead = [] {
    Instrument i;
    i.partials = {{1, 1, 2}, {2, 0.5f, 8}, {3, 0.3f, 12}, {4, 0.15f, 16}};
    i.env = {0.002f, 0.28f, 0, 0.1f};
    return i;
}();

const Instrument kStab = [] {
    Instrument i;
    i.partials = {{1, 1, 0}, {2, 0.4f, 3}, {3, 0.2f, 6}};
    i.detuneCents = 10;
    i.env = {0.006f, 0.18f, 0.3f, 0.08f};
    return i;
}();

// ---------------------------------------------------------------------------------------------
// Pattern helpers: notes laid out bar by bar.

// `pitches` played one after another, each `step` beats long (held for `hold` × step), from `at`.
// A pitch of 0 is a rest; velocities repeat.
void Run(std::vector<Note>& out, float at, float step, float hold, const std::vector<int>& pitches,
         const std::vector<float>& velocities = {}) {
    // Each start is worked out from the index rather than added up, so a rest still takes its slot
    // and rounding does not pile up. With `at` 4 and `step` 0.5, index 6 starts at beat 7.
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        // The index counts rests too, so accents stay on their slots. Testing for an empty list
        // first also avoids a modulo by zero.
        const float v = velocities.empty() ? 1.0f : velocities[i % velocities.size()];
        // A rest adds no note at all, so after a run that ends in rests, `out.back()` is the last
        // sounding note. Both run songs rely on this.
        if (pitches[i] > 0) out.push_back({at + step * static_cast<float>(i), step * hold, pitches[i], v});
    }
}

// A chord: every pitch at once.
void Chord(std::vector<Note>& out, float at, float length, const std::vector<int>& pitches, float velocity = 1) {
    // Unlike in Run, a pitch of 0 is not skipped here.
    for (int p : pitches) out.push_back({at, length, p, velocity});
}

// ---------------------------------------------------------------------------------------------
// Menu loop: C major, 96 beats per minute, 8 bars (20 s). Cmaj7, Am7, Fmaj7, G6, two bars each.

Song MakeMenu() {
    Song s;
    s.bpm = 96;
    // The loops and note tables below have their counts written out to fill exactly these 32
    // beats, so they must change together with this value.
    s.beats = 32;
    s.echoBeats = 0.75f;
    s.echoFeedback = 0.32f;
    s.echoDamp = 0.45f;

    Part pad{&kPad, {}, 0, 0.16f, 0.1f};
    // The pad leaves the root to the bass: 55, 59, 64 is Cmaj7 over C here and G6 over G in the
    // last chord. The same three pitches therefore carry across the loop point.
    Chord(pad.notes, 0, 8, {55, 59, 64});
    Chord(pad.notes, 8, 8, {57, 60, 64});
    Chord(pad.notes, 16, 8, {57, 60, 65});
    Chord(pad.notes, 24, 8, {55, 59, 64});

    Part piano{&kEPiano, {}, 0.3f, 0.34f, 0.25f};
    const std::vector<float> lilt = {0.85f, 0.5f, 0.7f, 0.5f};
    // A hold of 1.6 makes each note 0.8 beats long while the next starts after 0.5, so neighbours
    // overlap. Eight steps fill one bar, and the four velocities go round twice.
    Run(piano.notes, 0, 0.5f, 1.6f, {60, 64, 67, 71, 72, 71, 67, 64}, lilt);
    Run(piano.notes, 4, 0.5f, 1.6f, {60, 67, 64, 71, 67, 72, 71, 67}, lilt);
    Run(piano.notes, 8, 0.5f, 1.6f, {57, 60, 64, 67, 69, 67, 64, 60}, lilt);
    Run(piano.notes, 12, 0.5f, 1.6f, {57, 64, 60, 67, 64, 69, 67, 64}, lilt);
    Run(piano.notes, 16, 0.5f, 1.6f, {53, 57, 60, 64, 65, 64, 60, 57}, lilt);
    Run(piano.notes, 20, 0.5f, 1.6f, {53, 60, 57, 64, 60, 65, 64, 60}, lilt);
    Run(piano.notes, 24, 0.5f, 1.6f, {55, 59, 62, 64, 67, 64, 62, 59}, lilt);
    Run(piano.notes, 28, 0.5f, 1.6f, {55, 62, 59, 65, 62, 67, 65, 62}, lilt);

    Part bass{&kRoundBass, {}, 0, 0.55f, 0};
    for (int bar = 0; bar < 8; ++bar) {
        const int root[] = {48, 48, 45, 45, 41, 41, 43, 43};
        const float at = static_cast<float>(bar * 4);
        bass.notes.push_back({at, 2.8f, root[bar], 1});
        // A softer pickup on the bar's last beat: an octave above the root in even bars, a fifth
        // in odd ones. Bar 0 plays 48 then 60, bar 1 plays 48 then 55.
        bass.notes.push_back({at + 3, 0.9f, root[bar] + (bar % 2 ? 7 : 12), 0.7f});
    }

    Part lead{&kFlute, {}, -0.15f, 0.3f, 0.35f};
    lead.notes = {{2, 1, 76},       {3, 1, 79},        {4, 2.8f, 71},  {7, 0.9f, 72},  {8, 1.5f, 76},
                  {9.5f, 0.5f, 74}, {10, 1.8f, 72},    {12, 0.9f, 69}, {13, 0.9f, 72}, {14, 1.8f, 74},
                  {16, 1.8f, 76},   {18, 0.9f, 77},    {19, 0.9f, 76}, {20, 2.8f, 72}, {23, 0.9f, 69},
                  {24, 1.5f, 71},   {25.5f, 0.5f, 72}, {26, 1.8f, 74}, {28, 3.2f, 67}};

    Part shaker{&kShaker, {}, -0.35f, 0.09f, 0};
    // Odd steps fall between the beats and are the louder ones, which puts the accent on the
    // offbeat.
    for (int e = 0; e < 64; ++e) shaker.notes.push_back({e * 0.5f, 0.1f, 60, e % 2 ? 0.9f : 0.4f});

    // The parts are copied here, so a note added to a local part after this line would not reach
    // the song.
    s.parts = {pad, piano, bass, lead, shaker};
    return s;
}

// ---------------------------------------------------------------------------------------------
// Run loop: A minor, 124 beats per minute, 8 bars (15.5 s). Am, F, C, G, twice; the lead's
// last bar resolves to A so the loop turns over onto its first bar.

Song MakeGame() {
    Song s;
    s.bpm = 124;
    s.beats = 32;
    s.echoBeats = 0.75f;
    s.echoFeedback = 0.3f;
    s.echoDamp = 0.4f;

    Part kick{&kKick, {}, 0, 0.42f, 0};
    for (int b = 0; b < 32; ++b) kick.notes.push_back({static_cast<float>(b), 0.25f, 33, 1});

    Part clap{&kClap, {}, 0.05f, 0.32f, 0.08f};
    // Beats count from 0, so 1, 3, 5 and so on are the second and fourth beats of each bar.
    for (int b = 1; b < 32; b += 2) clap.notes.push_back({static_cast<float>(b), 0.2f, 55, 1});

    Part hat{&kHat, {}, 0.3f, 0.16f, 0};
    // Within each beat the four velocities are 0.55, 0.35, 1, 0.35, so the accent falls halfway
    // between kicks.
    for (int e = 0; e < 128; ++e)
        hat.notes.push_back({e * 0.25f, 0.1f, 60, e % 4 == 2 ? 1.0f : (e % 2 ? 0.35f : 0.55f)});

    Part bass{&kPluckBass, {}, 0, 0.2f, 0};
    // One root per bar, in the same order as `chords` below; the two tables must stay in step. Bar
    // 5 takes entry 1, so 41 starts at beat 20.
    const int roots[] = {45, 41, 48, 43};
    for (int bar = 0; bar < 8; ++bar) {
        const int r = roots[bar % 4];
        const float at = static_cast<float>(bar * 4);
        Run(bass.notes, at, 0.5f, 0.8f, {r, r, r + 12, r, r, r, r + 12, r + 7}, {1.0f, 0.7f, 0.8f, 0.7f});
    }

    Part stab{&kStab, {}, -0.25f, 0.1f, 0.15f};
    // The chords are voiced so that no voice moves more than two semitones from one bar to the
    // next, the return from the last chord to the first included.
    const std::vector<int> chords[] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}};
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            Chord(stab.notes, static_cast<float>(bar * 4 + beat) + 0.5f, 0.3f, chords[bar % 4], 0.8f);

    Part lead{&kPluckLead, {}, 0.2f, 0.24f, 0.35f};
    // The second pass starts 16 beats later and differs only in its last bar, which ends on A.
    for (int half = 0; half < 2; ++half) {
        const float o = static_cast<float>(half * 16);
        Run(lead.notes, o + 0, 0.5f, 0.9f, {76, 72, 69, 72, 74, 0, 76, 79}, {1.0f, 0.7f, 0.8f, 0.7f});
        Run(lead.notes, o + 4, 0.5f, 0.9f, {72, 69, 72, 77, 76, 0, 74, 72}, {1.0f, 0.7f, 0.8f, 0.7f});
        Run(lead.notes, o + 8, 0.5f, 0.9f, {67, 72, 76, 72, 79, 0, 76, 74}, {1.0f, 0.7f, 0.8f, 0.7f});
        if (half == 0)
            Run(lead.notes, o + 12, 0.5f, 0.9f, {71, 74, 79, 74, 71, 0, 74, 76}, {1.0f, 0.7f, 0.8f, 0.7f});
        else
            Run(lead.notes, o + 12, 0.5f, 0.9f, {79, 76, 74, 71, 69, 0, 0, 0}, {1.0f, 0.8f, 0.8f, 0.7f});
    }
    // The resolving A rings for two beats.
    lead.notes.back().length = 2;

    s.parts = {kick, clap, hat, bass, stab, lead};
    return s;
}

// Run loop, second take: same key, tempo and band, F, G, Em, Am twice, with a syncopated bass,
// a pushed kick before every other bar and a new lead; the last bar again resolves to A.
Song MakeGame2() {
    Song s;
    s.bpm = 124;
    s.beats = 32;
    s.echoBeats = 0.75f;
    s.echoFeedback = 0.3f;
    s.echoDamp = 0.4f;

    Part kick{&kKick, {}, 0, 0.42f, 0};
    for (int b = 0; b < 32; ++b) kick.notes.push_back({static_cast<float>(b), 0.25f, 33, 1});
    // These land at beats 7.5, 15.5, 23.5 and 31.5. They are appended after the steady kicks, so
    // this list is not in time order.
    for (int b = 7; b < 32; b += 8) kick.notes.push_back({b + 0.5f, 0.2f, 33, 0.6f});

    Part clap{&kClap, {}, 0.05f, 0.32f, 0.08f};
    for (int b = 1; b < 32; b += 2) clap.notes.push_back({static_cast<float>(b), 0.2f, 55, 1});
    // A soft extra clap a quarter beat before the loop restarts; it ends at 31.85, inside the
    // loop.
    clap.notes.push_back({31.75f, 0.1f, 55, 0.5f});

    Part hat{&kHat, {}, 0.3f, 0.16f, 0};
    // The accented hat is held for 0.3 beats, slightly past the next step at 0.25; the others last
    // 0.1.
    for (int e = 0; e < 128; ++e)
        hat.notes.push_back({e * 0.25f, e % 4 == 2 ? 0.3f : 0.1f, 60, e % 4 == 2 ? 1.0f : (e % 2 ? 0.3f : 0.5f)});

    Part bass{&kPluckBass, {}, 0, 0.2f, 0};
    const int roots[] = {41, 43, 40, 45};
    for (int bar = 0; bar < 8; ++bar) {
        const int r = roots[bar % 4];
        const float at = static_cast<float>(bar * 4);
        // The rests at slots 1 and 4 make the syncopation: notes fall at 0, 1, 1.5, 2.5, 3 and 3.5
        // beats into the bar.
        Run(bass.notes, at, 0.5f, 0.8f, {r, 0, r, r + 12, 0, r, r + 7, r}, {1.0f, 0.7f, 0.8f, 0.9f});
    }

    Part stab{&kStab, {}, -0.25f, 0.1f, 0.15f};
    const std::vector<int> chords[] = {{57, 60, 65}, {55, 59, 62}, {55, 59, 64}, {57, 60, 64}};
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            Chord(stab.notes, static_cast<float>(bar * 4 + beat) + 0.5f, 0.3f, chords[bar % 4], 0.8f);

    Part lead{&kPluckLead, {}, 0.2f, 0.24f, 0.35f};
    for (int half = 0; half < 2; ++half) {
        const float o = static_cast<float>(half * 16);
        Run(lead.notes, o + 0, 0.5f, 0.9f, {72, 0, 72, 74, 0, 77, 76, 74}, {1.0f, 0.7f, 0.8f, 0.9f});
        Run(lead.notes, o + 4, 0.5f, 0.9f, {74, 0, 71, 74, 79, 0, 76, 74}, {1.0f, 0.7f, 0.8f, 0.9f});
        Run(lead.notes, o + 8, 0.5f, 0.9f, {71, 0, 67, 71, 76, 0, 74, 71}, {1.0f, 0.7f, 0.8f, 0.9f});
        if (half == 0)
            Run(lead.notes, o + 12, 0.5f, 0.9f, {72, 71, 69, 0, 64, 0, 67, 69}, {1.0f, 0.7f, 0.8f, 0.9f});
        else
            Run(lead.notes, o + 12, 0.5f, 0.9f, {76, 74, 72, 71, 69, 0, 0, 0}, {1.0f, 0.8f, 0.8f, 0.7f});
    }
    // The last run ends in three rests, so this is the 69 at 16 + 12 + 4 × 0.5 = beat 30, and two
    // beats carry it to the loop's end at 32. It must happen before the parts are copied.
    lead.notes.back().length = 2;

    s.parts = {kick, clap, hat, bass, stab, lead};
    return s;
}

}  // namespace

// At 60 bpm a beat is one second, so the note lasts 0.7 s of a 0.8 s clip. SoundSynthesis sizes
// the clip from `seconds` before any samples exist and keeps a pointer to this object, so it has
// to be static.
const Effect& Crash() {
    static const Effect e{"crash", &kCrashIns, {{0, 0.7f, 40, 1}}, 60, 0.8};
    return e;
}

// The second note starts at 0.07 s, just as the first ends, and is seven semitones higher. It ends
// at 0.52 s, leaving 0.08 s of the clip after it.
const Effect& Gem() {
    static const Effect e{"gem", &kGemIns, {{0, 0.07f, 88, 0.8f}, {0.07f, 0.45f, 95, 1}}, 60, 0.6};
    return e;
}

const Effect& Turn() {
    static const Effect e{"turn", &kTurnIns, {{0, 0.06f, 76, 1}}, 60, 0.12};
    return e;
}

// Two rising notes five semitones apart, with a gap of 0.01 s between them.
const Effect& UIConfirm() {
    static const Effect e{"ui confirm", &kConfirmIns, {{0, 0.05f, 79, 0.8f}, {0.06f, 0.12f, 84, 1}}, 60, 0.3};
    return e;
}

// SoundSynthesis calls this in its constructor because the clip needs the song's length, so the
// notes are built even when no samples are ever rendered.
const Song& MenuSong() {
    static const Song s = MakeMenu();
    return s;
}

const Song& GameSong() {
    static const Song s = MakeGame();
    return s;
}

const Song& GameSong2() {
    static const Song s = MakeGame2();
    return s;
}

}  // namespace sb::content::sounds
