// The game's sound effects and music, synthesized by the program when it starts, and the audio
// manager object of a scene with its effects and music tables.
//
// The synthesizer (platform/engine/synth.h) renders in steps (an effect, or one note of a song) on
// a worker thread at the lowest scheduling priority, started the first time an output device needs
// one of the clips: headless the samples are never made, only the clips' lengths exist. Where no
// thread exists (the web page) the audio manager's object runs a few milliseconds of steps per
// frame. The first frame never waits: clips are deferred and heard once ready. The music players
// draw from a generator of their own seeded from the world's seed, so the music never shifts the
// numbers the run draws.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine.h"

class GAudioManager;

namespace sb::content {

// Rows of the music table.
namespace music {
constexpr int kMenu = 0;
constexpr int kGame = 1;
}  // namespace music

struct GameSounds {
    // Effects, in the order of the effects table: crash, gem, turn, UI confirm.
    AudioClipPtr crash, gem, turn, uiConfirm;
    // Music loops: the menu's and two takes of the run's.
    AudioClipPtr menuMusic, gameMusic, gameMusic2;
};

// The work of making the sounds, in steps: it creates the clips at once (deferred, with their
// final lengths) and fills them one by one, effects first, then the menu's music, then the run's.
class SoundSynthesis {
public:
    // `whenNeeded` goes to every clip (AudioClip::CreateDeferred).
    explicit SoundSynthesis(std::function<void()> whenNeeded = {});
    ~SoundSynthesis();
    SoundSynthesis(const SoundSynthesis&) = delete;
    SoundSynthesis& operator=(const SoundSynthesis&) = delete;

    const GameSounds& sounds() const { return sounds_; }
    // Works for about `budgetSeconds` (at least one step: an effect, or one note or the echo of a
    // song); returns true once every clip is ready.
    bool Step(double budgetSeconds);
    bool done() const { return next_ == jobs_.size(); }

private:
    struct Job;
    GameSounds sounds_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::size_t next_ = 0;
};

// The game's sounds, made once per program. The clips have their final length from the start (so the game plays them in
// its simulation) and are heard from the moment their samples are ready. The samples are made only once an output
// device needs one of them (so never headless), on a worker thread at the lowest priority; without threads, the audio
// manager's object carries a small component that makes them a few milliseconds per frame.
const GameSounds& Sounds();
// Starts the synthesis if it has not started, and blocks until every clip is ready (tools and tests that read the
// samples).
void WaitForSounds();
bool SoundsReady();
// True once something asked for the samples (a device, or WaitForSounds).
bool SoundSynthesisStarted();
// Wall-clock seconds the synthesis took, once ready; 0 before.
double SoundSynthesisSeconds();

// The audio manager object: the manager, an effects source, the two-source music player on two
// looping sources, the effects table (crash, gem, turn, UI confirm) and the music table (menu;
// game, which alternates between its two takes from one run to the next).
GAudioManager& BuildAudio(World& world);

}  // namespace sb::content
