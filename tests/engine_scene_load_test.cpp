// Asynchronous scene loads: a scene built a slice per frame stays asleep and out of sight, its
// progress stops at 0.9 while activation is held back, and activation swaps it in and wakes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "tests/content_faults.h"

namespace {

// Loads scenes whose builders are coroutines and compares what the world reports between frames.
// Probe components append their lifecycle calls to one vector through this pointer, so the wake-up
// order across objects reads as a single list. It must point at a live vector before a Probe
// receives its first call. The second test needs no Probe and counts builder steps instead.
std::vector<std::string>* g_events = nullptr;

class Probe final : public sb::Component {
protected:
    void OnCreated() override { g_events->push_back("created " + gameObject().name()); }
    void OnFirstActive() override { g_events->push_back("first active " + gameObject().name()); }
    void OnFrame() override { g_events->push_back("frame " + gameObject().name()); }
};

TEST(SceneLoad, SlicesBuildAsleepAndActivationWakesThemInBuildOrder) {
    std::vector<std::string> events;
    g_events = &events;
    sb::World world;
    world.RegisterScene("Old", [](sb::World& w, sb::Scene&) { w.CreateObject("OldThing"); });
    world.RegisterSlicedScene("New", [](sb::World& w, sb::Scene&) -> sb::SceneSlices {
        w.CreateObject("A").AddComponent<Probe>();
        co_yield 0.5f;
        sb::GameObject& b = w.CreateObject("B");
        w.CreateObject("B child", &b.transform()).AddComponent<Probe>();
    });
    ASSERT_TRUE(world.LoadScene("Old"));
    sb::SceneLoad* load = world.LoadSceneAsync("New");
    ASSERT_NE(load, nullptr);
    // Set before the first frame, so the load cannot activate as soon as its builder ends.
    load->allowSceneActivation = false;
    EXPECT_EQ(load->progress, 0);

    std::vector<float> progress;
    for (int i = 0; i < 4; ++i) {
        world.Frame(1.0 / 60);
        progress.push_back(load->progress);
        EXPECT_EQ(world.activeScene().name(), "Old");
        EXPECT_EQ(world.FindObject("A"), nullptr) << "not found before it is active";
        EXPECT_EQ(world.FindObjectOfType<Probe>(), nullptr);
    }
    // The yielded 0.5 is scaled by 0.9 to give 0.45; the second frame runs the builder to its end,
    // and progress then holds at 0.9.
    EXPECT_EQ(progress, (std::vector<float>{0.45f, 0.9f, 0.9f, 0.9f}));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_FALSE(load->isDone);

    load->allowSceneActivation = true;
    world.Frame(1.0 / 60);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(load->progress, 1);
    EXPECT_EQ(world.activeScene().name(), "New");
    EXPECT_EQ(world.FindObject("OldThing"), nullptr);
    ASSERT_NE(world.FindObject("B child"), nullptr);
    // Even the created calls wait for activation. Each stage finishes for both probes before the
    // next begins, all within one frame.
    EXPECT_EQ(events, (std::vector<std::string>{"created A", "created B child", "first active A",
                                                "first active B child", "frame A", "frame B child"}));
    g_events = nullptr;
}

TEST(SceneLoad, APlainLoadOfASlicedSceneBuildsItWholeAndAnUnknownNameIsNone) {
    sb::World world;
    int slices = 0;
    world.RegisterSlicedScene("New", [&slices](sb::World& w, sb::Scene&) -> sb::SceneSlices {
        for (int i = 0; i < 3; ++i) {
            w.CreateObject("Part");
            ++slices;
            co_yield 0.3f * static_cast<float>(i + 1);
        }
    });
    sb::Log::SetQuiet(true);
    const sbtest::ExpectContentFaults unknownName;
    EXPECT_EQ(world.LoadSceneAsync("Nowhere"), nullptr);
    ASSERT_TRUE(world.LoadScene("New"));
    // No Frame call was made, so LoadScene itself ran the builder through all three yields.
    EXPECT_EQ(slices, 3);
    EXPECT_EQ(world.activeScene().objectCount(), 3u);
}

}  // namespace
