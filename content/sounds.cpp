#include "content/sounds.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include "content/sound_data.h"
#include "services/GAudioManager.h"
#include "services/GBGMAudioSource.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define SB_SOUNDS_SAME_THREAD 1
#endif
#ifdef SB_SOUNDS_SAME_THREAD
#include "services/SoundPump.h"
#endif

namespace sb::content {

namespace {

using sounds::Crash;
using sounds::GameSong;
using sounds::GameSong2;
using sounds::Gem;
using sounds::kEffectLevels;
using sounds::kMusicLevels;
using sounds::kRate;
using sounds::MenuSong;
using sounds::Turn;
using sounds::UIConfirm;

}  // namespace

// Steps of the work, in the order the clips are needed: the effects, then the menu's music,
// then the run's.
struct SoundSynthesis::Job {
    std::shared_ptr<AudioClip> clip;
    const sounds::Effect* effect = nullptr;  // an effect, made in one step
    const synth::Song* song = nullptr;       // or a song, a note per step
    std::unique_ptr<synth::LoopRenderer> renderer;
};

SoundSynthesis::SoundSynthesis(std::function<void()> whenNeeded) {
    const auto effect = [this, &whenNeeded](const sounds::Effect& e) {
        Job& j = *jobs_.emplace_back(std::make_unique<Job>());
        j.clip = AudioClip::CreateDeferred(e.name, kRate, 1, e.seconds, whenNeeded);
        j.effect = &e;
        return j.clip;
    };
    const auto song = [this, &whenNeeded](const char* name, const synth::Song& s) {
        Job& j = *jobs_.emplace_back(std::make_unique<Job>());
        j.clip = AudioClip::CreateDeferred(name, kRate, 2, s.Seconds(), whenNeeded);
        j.song = &s;
        return j.clip;
    };
    sounds_.crash = effect(Crash());
    sounds_.gem = effect(Gem());
    sounds_.turn = effect(Turn());
    sounds_.uiConfirm = effect(UIConfirm());
    sounds_.menuMusic = song("menu music", MenuSong());
    sounds_.gameMusic = song("game music", GameSong());
    sounds_.gameMusic2 = song("game music 2", GameSong2());
}

SoundSynthesis::~SoundSynthesis() = default;

bool SoundSynthesis::Step(double budgetSeconds) {
    const auto start = std::chrono::steady_clock::now();
    while (next_ < jobs_.size()) {
        Job& j = *jobs_[next_];
        if (j.effect) {
            std::vector<float> s =
                synth::RenderShot(*j.effect->instrument, j.effect->notes, j.effect->bpm, j.effect->seconds, kRate, 1);
            synth::Normalize(s, kEffectLevels);
            j.clip->Complete(std::move(s));
            ++next_;
        } else {
            if (!j.renderer) j.renderer = std::make_unique<synth::LoopRenderer>(*j.song, kRate, 2);
            if (!j.renderer->Step()) {
                std::vector<float> s = j.renderer->Take();
                synth::Normalize(s, kMusicLevels);
                j.clip->Complete(std::move(s));
                j.renderer.reset();
                ++next_;
            }
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= budgetSeconds) break;
    }
    return done();
}

namespace {

// The sounds and the worker that makes them. Lives until the program ends. The work starts the
// first time an output device needs one of the clips (or something waits for them), so a program
// without a device (headless) never makes the samples: it plays the clips by their lengths alone.
// The worker runs at the lowest priority, so it takes only time the main thread and the graphics
// driver leave over; it stops early (between notes) when the program ends first.
class Bank {
public:
    Bank() : synthesis_([this] { Start(); }) {}
    ~Bank() {
        cancel_.store(true);
        if (worker_.joinable()) worker_.join();
    }

    const GameSounds& sounds() const { return synthesis_.sounds(); }
    bool ready() const { return done_.load(std::memory_order_acquire); }
    bool started() const { return started_; }
    // Starts the work (once); called on the main thread.
    void Start() {
        if (started_) return;
        started_ = true;
        start_ = std::chrono::steady_clock::now();
#ifndef SB_SOUNDS_SAME_THREAD
        worker_ = std::thread([this] {
            LowestPriority();
            Work();
        });
#endif
    }
    void Wait() {
        Start();
#ifdef SB_SOUNDS_SAME_THREAD
        while (!Pump(1.0)) {
        }
#endif
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return done_.load(); });
    }
    double seconds() const { return ready() ? seconds_ : 0.0; }
    // Without a worker: a slice of the work on the calling thread, once started.
    bool Pump(double budgetSeconds) {
        if (ready()) return true;
        if (!started_) return false;
        const auto start = std::chrono::steady_clock::now();
        const bool done = synthesis_.Step(budgetSeconds);
        seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done) Finish();
        return done;
    }

private:
    static void LowestPriority() {
#ifdef __linux__
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);  // left as it is if refused
#endif
    }
    void Work() {
        while (!cancel_.load(std::memory_order_relaxed) && !synthesis_.Step(0)) {
        }
        // Wall-clock time from the request, waits for the processor included.
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (synthesis_.done()) Finish();
    }
    void Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.store(true, std::memory_order_release);
        }
        cv_.notify_all();
    }

    SoundSynthesis synthesis_;
    std::thread worker_;
    bool started_ = false;
    std::chrono::steady_clock::time_point start_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    double seconds_ = 0;
};

Bank& TheBank() {
    static Bank bank;
    return bank;
}

}  // namespace

const GameSounds& Sounds() { return TheBank().sounds(); }
void WaitForSounds() { TheBank().Wait(); }
bool SoundsReady() { return TheBank().ready(); }
bool SoundSynthesisStarted() { return TheBank().started(); }
double SoundSynthesisSeconds() { return TheBank().seconds(); }

GAudioManager& BuildAudio(World& world) {
    const GameSounds& s = Sounds();
    world.BeginBuild();
    GameObject& go = world.CreateObject("GAudioManager");
    GAudioManager& audio = go.AddComponent<GAudioManager>();
    audio.m_SFX = &world.CreateObject("SFX", &go.transform()).AddComponent<AudioSource>();

    GameObject& bgmObject = world.CreateObject("BGM", &go.transform());
    GBGMAudioSource& bgm = bgmObject.AddComponent<GBGMAudioSource>();
    bgm.m_First = &world.CreateObject("First", &bgmObject.transform()).AddComponent<AudioSource>();
    bgm.m_Second = &world.CreateObject("Second", &bgmObject.transform()).AddComponent<AudioSource>();
    // The loops repeat seamlessly on their source; the music players only pick and cross-fade.
    bgm.m_First->SetLoop(true);
    bgm.m_Second->SetLoop(true);
    audio.m_BGM = &bgm;

    // The turn sounds on every tap: it stays light.
    audio.sfxData = {
        {"crash", s.crash, 1.0f}, {"gem", s.gem, 0.8f}, {"turn", s.turn, 0.5f}, {"ui confirm", s.uiConfirm, 0.7f}};
    GBGMPlayerData menu;
    menu.name = "menu";
    menu.type = eGBGMPlayerType::Random;
    menu.clips = {s.menuMusic};
    GBGMPlayerData game;
    game.name = "game";
    game.type = eGBGMPlayerType::Random;
    game.clips = {s.gameMusic, s.gameMusic2};
    audio.bgmData = {menu, game};
    for (const AudioClipPtr& clip : {s.crash, s.gem, s.turn, s.uiConfirm, s.menuMusic, s.gameMusic, s.gameMusic2})
        world.audio().Preload(clip);
#ifdef SB_SOUNDS_SAME_THREAD
    // Without threads the synthesis runs in slices of a few milliseconds, one slice per frame.
    if (!SoundsReady()) go.AddComponent<SoundPump>().m_Step = [](double budget) { return TheBank().Pump(budget); };
#endif
    world.EndBuild();
    return audio;
}

}  // namespace sb::content
