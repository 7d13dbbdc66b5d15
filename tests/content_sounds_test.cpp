// The synthesized sounds: made off the main thread with their final lengths known at once, levels
// within their targets and matched between the music loops, music loops that turn over without a
// click, and the game's whole output (music with every effect on top) below full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "content/sound_data.h"
#include "content/sounds.h"
#include "platform/engine/synth.h"

namespace {

using sb::content::GameSounds;
using namespace sb::content;
namespace synth = sb::synth;

double Db(double x) { return 20 * std::log10(std::max(x, 1e-9)); }

// The largest jump between neighbouring frames of one channel, over the frames [from, to).
double LargestStep(const std::vector<float>& s, int channels, int channel, std::size_t from, std::size_t to) {
    double worst = 0;
    for (std::size_t f = from + 1; f < to; ++f)
        worst = std::max(worst,
                         static_cast<double>(std::fabs(s[f * channels + channel] - s[(f - 1) * channels + channel])));
    return worst;
}

TEST(Sounds, ClipsHaveTheirLengthsAtOnceAndTheirSamplesWhenReady) {
    const GameSounds& s = Sounds();
    const sb::AudioClipPtr all[] = {s.crash, s.gem, s.turn, s.uiConfirm, s.menuMusic, s.gameMusic, s.gameMusic2};
    EXPECT_NEAR(s.menuMusic->lengthSeconds(), sounds::MenuSong().Seconds(), 1e-4);
    EXPECT_NEAR(s.gameMusic->lengthSeconds(), sounds::GameSong().Seconds(), 1e-4);
    WaitForSounds();
    EXPECT_GT(SoundSynthesisSeconds(), 0);
    std::printf("synthesis: %.1f ms\n", SoundSynthesisSeconds() * 1000);
    std::size_t bytes = 0;
    for (const sb::AudioClipPtr& c : all) {
        ASSERT_TRUE(c->ready()) << c->name();
        EXPECT_EQ(c->samples().size(), c->frameCount() * static_cast<std::size_t>(c->channels())) << c->name();
        bytes += c->samples().size() * sizeof(float);
        const synth::Measured m = synth::Measure(c->samples());
        std::printf("%-12s %6.2f s %d ch  peak %6.1f dBFS  rms %6.1f dBFS\n", c->name().c_str(), c->length(),
                    c->channels(), Db(m.peak), Db(m.rms));
    }
    std::printf("clip memory: %.2f MB\n", bytes / 1048576.0);
}

// Without a worker the same sounds are made a small step at a time, in the order they are needed.
TEST(Sounds, SteppedSynthesisMakesTheSameClipsEffectsFirst) {
    WaitForSounds();
    SoundSynthesis stepped;
    const GameSounds& s = stepped.sounds();
    const sb::AudioClipPtr order[] = {s.crash, s.gem, s.turn, s.uiConfirm, s.menuMusic, s.gameMusic, s.gameMusic2};
    int steps = 0;
    std::size_t readyBefore = 0;
    while (!stepped.Step(0)) {
        ++steps;
        std::size_t ready = 0;
        while (ready < std::size(order) && order[ready]->ready()) ++ready;
        for (std::size_t i = ready; i < std::size(order); ++i) ASSERT_FALSE(order[i]->ready()) << i;
        EXPECT_LE(ready, readyBefore + 1);  // one clip at most per step
        readyBefore = ready;
    }
    EXPECT_GT(steps, 500);  // a song is made a note at a time
    const GameSounds& threaded = Sounds();
    const sb::AudioClipPtr same[] = {threaded.crash,     threaded.gem,       threaded.turn,      threaded.uiConfirm,
                                     threaded.menuMusic, threaded.gameMusic, threaded.gameMusic2};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        ASSERT_TRUE(order[i]->ready());
        EXPECT_EQ(order[i]->samples(), same[i]->samples()) << order[i]->name();
    }
}

TEST(Sounds, MusicLoopsMatchInLoudnessAndTurnOverWithoutAClick) {
    WaitForSounds();
    const GameSounds& s = Sounds();
    std::vector<double> rms;
    for (const sb::AudioClipPtr& c : {s.menuMusic, s.gameMusic, s.gameMusic2}) {
        SCOPED_TRACE(c->name());
        const std::vector<float>& x = c->samples();
        const synth::Measured m = synth::Measure(x);
        EXPECT_LE(m.peak, sounds::kMusicLevels.peakCeiling + 1e-6);
        rms.push_back(m.rms);
        // The step across the loop point is no larger than the steps inside the music.
        const std::size_t frames = c->frameCount();
        for (int ch = 0; ch < 2; ++ch) {
            const double seam = std::fabs(x[ch] - x[(frames - 1) * 2 + ch]);
            const double inside = LargestStep(x, 2, ch, 0, frames);
            EXPECT_LE(seam, inside * 0.5) << "channel " << ch;
        }
        // No stretch of silence: it plays throughout.
        const std::size_t window = 4410;
        for (std::size_t w = 0; w + window <= frames; w += window) {
            double sum = 0;
            for (std::size_t f = w; f < w + window; ++f) sum += x[f * 2] * x[f * 2];
            EXPECT_GT(std::sqrt(sum / window), 0.01) << "quiet at " << w / 44100.0 << " s";
        }
    }
    for (std::size_t i = 1; i < rms.size(); ++i) EXPECT_NEAR(Db(rms[0]), Db(rms[i]), 1.0) << i;
}

}  // namespace
