// A small scene for the screen tests: screens and a popup that record every call the manager
// makes (with the frame it came in), show and hide animations that end after a set number of
// frames, a transition effect that records its progress, the two shields and a background camera.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/GPopup.h"
#include "screens/GStateManager.h"
#include "screens/GTransitionEffect.h"
#include "services/GBackgroundCamera.h"

namespace screens_test {

struct Recorder {
    std::vector<std::string> lines;
    uint64_t base = 0;  // frame numbers are written relative to this one
    const sb::World* world = nullptr;
    void Add(const std::string& what) { lines.push_back(std::to_string(world->time().frameCount - base) + " " + what); }
};

inline std::string Name(const char* n) { return n ? (*n ? std::string(n) : std::string("''")) : std::string("none"); }

// Records the manager's calls; its show and hide animations end `animFrames` frames after they start.
template <class Base>
class Rec : public Base {
public:
    Recorder* rec = nullptr;
    int animFrames = 2;
    std::vector<uint64_t> tickFrames;

    void Enter(const char* s, bool a) override {
        Base::Enter(s, a);
        Log("Enter(" + Name(s) + "," + std::to_string(a) + ")");
        if (a) Animate();
    }
    void Exit(const char* s, bool a) override {
        Base::Exit(s, a);
        Log("Exit(" + Name(s) + "," + std::to_string(a) + ")");
        if (a) Animate();
    }
    void Tick() override { tickFrames.push_back(this->world().time().frameCount - rec->base); }
    void OnKeyBack() override {
        Log("OnKeyBack");
        Base::OnKeyBack();
    }
    void OnExitFlash(const char* s) override { Log("OnExitFlash(" + Name(s) + ")"); }
    void OnEnterFlash(const char* s) override { Log("OnEnterFlash(" + Name(s) + ")"); }
    void OnShow() override { Log("OnShow"); }
    void OnHide() override { Log("OnHide"); }
    void OnFocus(const char* s, bool f) override {
        Base::OnFocus(s, f);
        Log("OnFocus(" + Name(s) + "," + std::to_string(f) + ")");
    }

private:
    void Log(const std::string& what) { rec->Add(this->gameObject().name() + "." + what); }
    // Stands in for the animation controller: the clip's last event calls OnAnimationFinish.
    void Animate() {
        this->StopAllRoutines();
        this->StartRoutine(Run(animFrames));
    }
    sb::Routine Run(int frames) {
        for (int i = 0; i < frames; ++i) co_await sb::NextFrame{};
        this->OnAnimationFinish();
    }
};

class RecEffect : public GTransitionEffect {
public:
    Recorder* rec = nullptr;
    std::vector<std::pair<uint64_t, float>> progress;  // (frame, value)
    void StartProgress() override { rec->Add("fx.StartProgress"); }
    void EndProgress() override { rec->Add("fx.EndProgress"); }
    void SetProgress(float p) override { progress.emplace_back(world().time().frameCount - rec->base, p); }
};

struct ScreensFixture : ::testing::Test {
    sb::World world;
    Recorder rec;
    GStateManager* mgr = nullptr;
    Rec<GState>* menu = nullptr;
    Rec<GState>* game = nullptr;
    Rec<GPopup>* pause = nullptr;
    RecEffect* fx = nullptr;
    sb::GameObject* shield = nullptr;
    sb::GameObject* emptyShield = nullptr;
    sb::Camera* camera = nullptr;
    static constexpr double kDt = 1.0 / 30;

    template <class T>
    T* Screen(const char* name) {
        sb::GameObject& go = world.CreateObject(name);
        T& s = go.AddComponent<T>();
        s.rec = &rec;
        world.CreateObject("Canvas", &go.transform()).AddComponent<sb::Canvas>();
        mgr->m_States.push_back(&s);
        return &s;
    }

    ScreensFixture() {
        rec.world = &world;
        world.BeginBuild();
        sb::GameObject& bg = world.CreateObject("Background");
        camera = &bg.AddComponent<sb::Camera>();
        bg.AddComponent<GBackgroundCamera>();
        mgr = &world.CreateObject("Screens").AddComponent<GStateManager>();
        mgr->m_FristState = "Menu";
        menu = Screen<Rec<GState>>("Menu");
        game = Screen<Rec<GState>>("Game");
        pause = Screen<Rec<GPopup>>("Pause");
        menu->color = {eGStateColorType::Fade, sb::Color{0.2f, 0.4f, 0.6f, 1}};
        game->color = {eGStateColorType::Fade, sb::Color{1, 0, 0, 1}};
        shield = &world.CreateObject("Shield");
        emptyShield = &world.CreateObject("EmptyShield");
        mgr->m_Shield = shield;
        mgr->m_EmptyShield = emptyShield;
        fx = &world.CreateObject("Fade").AddComponent<RecEffect>();
        fx->rec = &rec;
        fx->m_Duration = 0.1f;
        mgr->m_TransitionEffect = fx;
        shield->SetActive(false);
        emptyShield->SetActive(false);
        world.EndBuild();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(kDt);
        }
    }
    // Starts a fresh record; calls made now are written with frame 0, the next frame is 1.
    void Mark() {
        rec.lines.clear();
        rec.base = world.time().frameCount;
        for (auto* s : {&menu->tickFrames, &game->tickFrames, &pause->tickFrames}) s->clear();
        fx->progress.clear();
    }
    // One frame in which the back key is released.
    void BackKeyFrame() {
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedKey(sb::Key::Escape, true);
        sb::InputFeed(world.input()).FeedKey(sb::Key::Escape, false);
        world.Frame(kDt);
    }
    // Runs frames until the manager is idle (at most `limit`).
    int UntilIdle(int limit = 200) {
        int n = 0;
        while (mgr->isBusy() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
    static int SortOrder(GState* s) { return s->canvas()->sortOrder(); }
    static bool Active(GState* s) { return s->gameObject().activeSelf(); }
};

}  // namespace screens_test
