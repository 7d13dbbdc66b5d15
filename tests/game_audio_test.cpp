// The game's sound as a player hears it: the pilot plays seeded runs through the screens, and what
// the output device is told to start shows the menu music before a run, a take of the run's music
// in each run (the two takes alternating), a turn effect for every point, a crash for every death and
// a gem sound for every gem.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "content/sounds.h"
#include "engine/audio_device.h"
#include "run/GameManager.h"
#include "services/GAudioManager.h"

namespace {

// Counts what it is told to start, by clip name.
struct Starts {
    std::map<std::string, int> count;
    std::vector<std::string> music;  // music clips in the order they started
};

class CountingDevice final : public sb::AudioDevice {
public:
    explicit CountingDevice(Starts& s) : s_(s) {}
    void Prepare(const sb::AudioClipPtr&) override {}
    void Start(int, const sb::AudioClipPtr& clip, double, bool, float) override {
        ++s_.count[clip->name()];
        if (clip->name().find("music") != std::string::npos) s_.music.push_back(clip->name());
    }
    void SetVolume(int, float) override {}
    void SetLoop(int, bool) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    void Stop(int) override {}
    void Finished(int) override {}

private:
    Starts& s_;
};

TEST(GameAudio, MusicAndEffectsFollowThePilotsRuns) {
    sb::Log::SetQuiet(true);
    sb::content::WaitForSounds();  // every clip ready, so the device hears each start
    const std::string dir = ::testing::TempDir() + "/game_audio_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0755);
    std::remove((dir + "/prefs.json").c_str());
    sb::Options o;
    o.headless = true;
    o.autoplay = true;
    o.runs = 3;
    o.seed = 11;
    o.seeded = true;
    o.dataDir = dir;
    sb::Session session(o);
    std::string error;
    ASSERT_TRUE(session.Init(error)) << error;
    Starts starts;
    session.world().audio().SetDevice(std::make_unique<CountingDevice>(starts));

    int deaths = 0;
    int lastState = -1;
    std::vector<std::string> heardInRuns;  // the music playing in each run, once faded in
    long frames = 0;
    long runningFrames = 0;
    while (session.Step(sb::Session::kHeadlessFrame) && ++frames < 200000) {
        GameManager* gm = GameManager::instance();
        GAudioManager* audio = GAudioManager::instance();
        if (!gm || !audio) continue;
        const int state = static_cast<int>(gm->state);
        if (state == static_cast<int>(eGameState::GAMEOVER) && lastState != state) ++deaths;
        // A new run starts from the menu's NONE (a continue comes back through TOUCHTOPLAY).
        if (state == static_cast<int>(eGameState::NORMAL) && lastState == static_cast<int>(eGameState::NONE))
            runningFrames = 0;
        if (state == static_cast<int>(eGameState::NORMAL)) {
            // 0.6 s into a run its music has faded in.
            if (++runningFrames == 36) {
                const sb::AudioSource* s = audio->m_BGM->busySource();
                ASSERT_TRUE(s->isPlaying());
                EXPECT_EQ(s->volume(), 1.0f);
                heardInRuns.push_back(s->clip()->name());
            }
        }
        lastState = state;
    }
    session.Finish();
    const auto& runs = session.report().runs();
    ASSERT_EQ(runs.size(), 3u);
    int points = 0, gems = 0;
    for (const sb::RunResult& r : runs) {
        points += r.score;
        gems += r.gems;
    }
    EXPECT_GT(points, 0);
    EXPECT_EQ(starts.count["turn"], points);
    EXPECT_EQ(starts.count["gem"], gems);
    EXPECT_EQ(starts.count["crash"], deaths);
    EXPECT_GE(deaths, 3);

    ASSERT_FALSE(starts.music.empty());
    EXPECT_EQ(starts.music.front(), "menu music");
    ASSERT_EQ(heardInRuns.size(), 3u);
    for (std::size_t i = 0; i < heardInRuns.size(); ++i) {
        EXPECT_EQ(heardInRuns[i].rfind("game music", 0), 0u) << heardInRuns[i];
        if (i > 0) {
            EXPECT_NE(heardInRuns[i], heardInRuns[i - 1]) << "run " << i;
        }
    }
    // Between runs the menu's music comes back.
    int menus = 0;
    for (const std::string& m : starts.music) menus += m == "menu music";
    EXPECT_GE(menus, 3);
}

// Headless, the game plays its music and effects by their lengths and never makes their samples;
// the first device that needs them starts their synthesis, and hears the music once it is ready.
TEST(GameAudio, HeadlessMakesNoSamplesUntilADeviceNeedsThem) {
    sb::Log::SetQuiet(true);
    const std::string dir = ::testing::TempDir() + "/game_audio_headless_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0755);
    sb::Options o;
    o.headless = true;
    o.autoplay = true;
    o.seed = 5;
    o.seeded = true;
    o.dataDir = dir;
    sb::Session session(o);
    std::string error;
    ASSERT_TRUE(session.Init(error)) << error;
    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(session.Step(sb::Session::kHeadlessFrame));
    EXPECT_GT(session.world().audio().activeVoices(), 0);  // the music plays in the simulation
    EXPECT_FALSE(sb::content::SoundSynthesisStarted());
    EXPECT_FALSE(sb::content::Sounds().menuMusic->ready());

    Starts starts;
    session.world().audio().SetDevice(std::make_unique<CountingDevice>(starts));
    EXPECT_TRUE(sb::content::SoundSynthesisStarted());
    sb::content::WaitForSounds();
    session.Step(sb::Session::kHeadlessFrame);
    EXPECT_FALSE(starts.music.empty());
}

}  // namespace
