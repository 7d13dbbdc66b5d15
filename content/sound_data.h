// The game's sounds as data: instruments, notes and songs for the synthesizer, and the level
// each finished clip is brought to.
#pragma once

#include <vector>

#include "platform/engine/synth.h"

namespace sb::content::sounds {

constexpr int kRate = 44100;

// A one-shot effect: one instrument playing a few notes (beats at `bpm`), `seconds` long.
struct Effect {
    const char* name;
    const synth::Instrument* instrument;
    std::vector<synth::Note> notes;
    float bpm;
    double seconds;
};

const Effect& Crash();
const Effect& Gem();
const Effect& Turn();
const Effect& UIConfirm();

// The music loops: the menu's, and two takes of the run's (runs alternate between them).
const synth::Song& MenuSong();
const synth::Song& GameSong();
const synth::Song& GameSong2();

// Every music loop reaches the same RMS (matched loudness) below a peak that leaves room for
// effects on top; effects peak lower still, and their table volumes set how they sit over it.
constexpr synth::Levels kMusicLevels{0.089, 0.5, 0.7};
constexpr synth::Levels kEffectLevels{1.0, 0.45, 1};

}  // namespace sb::content::sounds
