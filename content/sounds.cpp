#include "content/sounds.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "content/sound_data.h"
#include "services/GAudioManager.h"
#include "services/GBGMAudioSource.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define SB_SOUNDS_SAME_THREAD 1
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

// The clips and the worker that fills them. Lives until the program ends; the worker stops
// early (between parts of a song) when the program ends first.
class Bank {
public:
    Bank() {
        crash_ = EffectClip(Crash());
        gem_ = EffectClip(Gem());
        turn_ = EffectClip(Turn());
        confirm_ = EffectClip(UIConfirm());
        menu_ = AudioClip::CreateDeferred("menu music", kRate, 2, MenuSong().Seconds());
        game_ = AudioClip::CreateDeferred("game music", kRate, 2, GameSong().Seconds());
        game2_ = AudioClip::CreateDeferred("game music 2", kRate, 2, GameSong2().Seconds());
        sounds_ = {crash_, gem_, turn_, confirm_, menu_, game_, game2_};
#ifdef SB_SOUNDS_SAME_THREAD
        Work();
#else
        worker_ = std::thread([this] { Work(); });
#endif
    }
    ~Bank() {
        cancel_.store(true);
        if (worker_.joinable()) worker_.join();
    }

    const GameSounds& sounds() const { return sounds_; }
    bool ready() const { return done_.load(std::memory_order_acquire); }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return done_.load(); });
    }
    double seconds() const { return ready() ? seconds_ : 0.0; }

private:
    static std::shared_ptr<AudioClip> EffectClip(const sounds::Effect& e) {
        return AudioClip::CreateDeferred(e.name, kRate, 1, e.seconds);
    }
    static void FillEffect(AudioClip& clip, const sounds::Effect& e) {
        std::vector<float> s = synth::RenderShot(*e.instrument, e.notes, e.bpm, e.seconds, kRate, 1);
        synth::Normalize(s, kEffectLevels);
        clip.Complete(std::move(s));
    }
    void FillSong(AudioClip& clip, const synth::Song& song) {
        std::vector<float> s = synth::RenderLoop(song, kRate, 2, &cancel_);
        synth::Normalize(s, kMusicLevels);
        clip.Complete(std::move(s));
    }
    void Work() {
        const auto start = std::chrono::steady_clock::now();
        FillEffect(*crash_, Crash());
        FillEffect(*gem_, Gem());
        FillEffect(*turn_, Turn());
        FillEffect(*confirm_, UIConfirm());
        if (!cancel_.load()) FillSong(*menu_, MenuSong());
        if (!cancel_.load()) FillSong(*game_, GameSong());
        if (!cancel_.load()) FillSong(*game2_, GameSong2());
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.store(true, std::memory_order_release);
        }
        cv_.notify_all();
    }

    std::shared_ptr<AudioClip> crash_, gem_, turn_, confirm_, menu_, game_, game2_;
    GameSounds sounds_;
    std::thread worker_;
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
    world.EndBuild();
    return audio;
}

}  // namespace sb::content
