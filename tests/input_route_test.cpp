// Taps reach the run through the UI event system in the frame's input phase: a tap fed before a
// frame turns the runner in that frame's first physics step, a press taken by a button above the
// play area never turns it, and key taps reach the play area as submits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/content.h"
#include "content/screens_ui.h"
#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "run/Player.h"

namespace {

// Notes, for every physics step, the frame it ran in and how far the runner moved in it.
class StepProbe : public sb::Component {
public:
    struct Step {
        uint64_t frame;
        sb::Vector3 moved;
    };
    std::vector<Step> steps;

protected:
    void OnPhysicsStep() override {
        GameManager* gm = GameManager::instance();
        if (!gm || !gm->playerGO) return;
        const sb::Vector3 p = gm->playerGO->transform().position();
        steps.push_back({world().time().frameCount, p - last_});
        last_ = p;
    }

private:
    sb::Vector3 last_;
};

// Counts the clicks on a button that stands over the play area.
class ClickCount : public sb::Component, public sb::PointerClickHandler {
public:
    int clicks = 0;
    void OnPointerClick(sb::PointerEventData&) override { ++clicks; }
};

// One physics step per frame, so that "the frame's first step" is every frame's only step.
constexpr double kFrame = 0.02;

struct GameWorld : ::testing::Test {
    sb::World world;
    GameManager* gm = nullptr;
    StepProbe* probe = nullptr;

    GameWorld() {
        sb::Log::SetQuiet(true);
        sb::content::Register(world);
        world.LoadScene("Game");
        probe = &world.CreateObject("Probe").AddComponent<StepProbe>();
        Frame();
        gm = GameManager::instance();
    }
    ~GameWorld() override { sb::Log::SetQuiet(false); }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(kFrame);
        }
    }
    sb::Vector2 PlayPoint() {
        return {static_cast<float>(world.app().screenWidth()) * 0.5f,
                static_cast<float>(world.app().screenHeight()) * 0.6f};
    }
    // Starts play from the menu view and runs until the runner is on the ground, running.
    void StartRunning() {
        ASSERT_EQ(gm->state, eGameState::NONE);
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedTap(PlayPoint());
        world.Frame(kFrame);
        ASSERT_EQ(gm->state, eGameState::NORMAL) << "the first tap starts play";
        for (int i = 0; i < 300 && !(gm->player->isOnGround() && probe->steps.size() > 5); ++i) Frame();
        ASSERT_TRUE(gm->player->isOnGround());
    }
    static bool Along(sb::Vector3 moved, sb::Vector3 dir) {
        return sb::Vector3::Dot(moved, dir) > 0.05f && std::fabs(sb::Vector3::Dot(moved, {dir.z, 0, dir.x})) < 1e-4f;
    }
};

TEST_F(GameWorld, ATapFedBeforeAFrameTurnsInThatFramesFirstPhysicsStep) {
    StartRunning();
    const sb::Vector3 before = gm->player->direction;
    Frame();
    ASSERT_TRUE(Along(probe->steps.back().moved, before)) << "running straight before the tap";

    sb::InputFeed(world.input()).BeginFrame();
    sb::InputFeed(world.input()).FeedTap(PlayPoint());
    const uint64_t n = world.time().frameCount + 1;
    world.Frame(kFrame);
    const sb::Vector3 after = gm->player->direction;
    EXPECT_NE(after, before) << "the tap turned the runner";
    const StepProbe::Step* first = nullptr;
    for (const auto& s : probe->steps)
        if (s.frame == n) {
            first = &s;
            break;
        }
    ASSERT_NE(first, nullptr) << "frame " << n << " ran a physics step";
    EXPECT_TRUE(Along(first->moved, after)) << "frame " << n << "'s first step already runs the new way";
}

TEST_F(GameWorld, APressOnAButtonNeverTurnsAndKeyTapsDo) {
    StartRunning();
    // A button on a screen canvas over the middle of the play area.
    sb::GameObject& screen = world.CreateObject("Screen");
    sb::content::screens::AddCanvas(screen, 0);
    sb::GameObject& button = world.CreateObject("Button", &screen.transform());
    button.AddComponent<sb::RectTransform>().Stretch();
    button.AddComponent<sb::Image>();
    auto& clicks = button.AddComponent<ClickCount>();
    Frame();

    const sb::Vector3 dir = gm->player->direction;
    sb::InputFeed(world.input()).BeginFrame();
    sb::InputFeed(world.input()).FeedTap(PlayPoint());
    world.Frame(kFrame);
    EXPECT_EQ(clicks.clicks, 1) << "the button took the press";
    EXPECT_EQ(gm->player->direction, dir) << "a press on a button does not turn";

    // A key tap is no press on the screen: the play area takes it although the button covers it.
    Frame(2);
    ASSERT_TRUE(gm->player->isOnGround());
    sb::InputFeed(world.input()).BeginFrame();
    sb::InputFeed(world.input()).FeedKey(sb::Key::Space, true);
    sb::InputFeed(world.input()).FeedKey(sb::Key::Space, false);
    world.Frame(kFrame);
    EXPECT_NE(gm->player->direction, dir) << "a key tap turns";
    EXPECT_EQ(clicks.clicks, 1);

    // Once the button is gone, a press on the same point reaches the play area again.
    const sb::Vector3 now = gm->player->direction;
    screen.SetActive(false);
    Frame(2);
    ASSERT_TRUE(gm->player->isOnGround());
    sb::InputFeed(world.input()).BeginFrame();
    sb::InputFeed(world.input()).FeedTap(PlayPoint());
    world.Frame(kFrame);
    EXPECT_NE(gm->player->direction, now);
}

}  // namespace
