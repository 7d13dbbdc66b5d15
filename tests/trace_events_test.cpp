// Trace records of what an autopiloted road never does: the master volume changing, a button's
// interactable flag being switched off and on, and the end-of-run crop of a screen of another shape.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/trace.h"
#include "platform/ui.h"
#include "screens/GButton.h"
#include "services/GSocialManager.h"

namespace {

// Keeps the records of one event as JSON objects of their fields while it is installed.
class Recorder final : public sb::TraceSink {
public:
    explicit Recorder(std::string event) : event_(std::move(event)) { sb::InstallTraceSink(this); }
    ~Recorder() override { sb::InstallTraceSink(nullptr); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void Record(std::string_view event, std::initializer_list<sb::TraceField> fields) override {
        if (event != event_) return;
        nlohmann::json j = nlohmann::json::object();
        for (const sb::TraceField& f : fields) {
            switch (f.kind) {
                case sb::TraceField::Kind::Text:
                    j[f.key] = f.text;
                    break;
                case sb::TraceField::Kind::Int:
                    j[f.key] = f.integer;
                    break;
                case sb::TraceField::Kind::Number:
                    j[f.key] = f.number;
                    break;
                case sb::TraceField::Kind::Flag:
                    j[f.key] = f.integer != 0;
                    break;
            }
        }
        records.push_back(std::move(j));
    }
    // The records so far, then forgets them.
    std::vector<nlohmann::json> Take() { return std::exchange(records, {}); }

    std::vector<nlohmann::json> records;

private:
    std::string event_;
};

TEST(TraceEvents, TheMasterVolumeIsRecordedWhenFirstSetAndWhenItChanges) {
    sb::World world;
    Recorder rec("audio.volume");
    struct Step {
        float set;
        int recorded;  // -1: nothing recorded; else the recorded volume in hundredths
    };
    // The first setting is recorded even at the start value: it says the game applied its setting.
    for (const Step s :
         {Step{1, 100}, Step{1, -1}, Step{0, 0}, Step{0, -1}, Step{0.5f, 50}, Step{3, 100}, Step{2, -1}}) {
        SCOPED_TRACE(s.set);
        world.audio().SetMasterVolume(s.set);
        const std::vector<nlohmann::json> got = rec.Take();
        if (s.recorded < 0) {
            EXPECT_TRUE(got.empty()) << got.front().dump();
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_DOUBLE_EQ(got[0]["master"].get<double>(), s.recorded / 100.0);
        }
    }
}

TEST(TraceEvents, AButtonsInteractableFlagIsRecordedWhenItIsShownAndWhenItIsSwitched) {
    sb::World world;
    world.BeginBuild();
    sb::GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<sb::Canvas>();
    sb::GameObject& go = world.CreateObject("Buy", &canvas.transform());
    go.AddComponent<sb::RectTransform>().SetSizeDelta({200, 100});
    go.AddComponent<sb::Image>();
    GButton& button = go.AddComponent<GButton>();
    Recorder rec("ui.interactable");
    world.EndBuild();
    world.Frame(0.01);
    const nlohmann::json on = {{"object", "Buy"}, {"value", true}}, off = {{"object", "Buy"}, {"value", false}};
    EXPECT_EQ(rec.Take(), std::vector<nlohmann::json>{on}) << "shown interactable";
    button.SetInteractable(false);
    button.SetInteractable(false);
    EXPECT_EQ(rec.Take(), std::vector<nlohmann::json>{off}) << "the same value again records nothing";
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(rec.Take(), std::vector<nlohmann::json>{off}) << "shown again, still not interactable";
    button.SetInteractable(true);
    EXPECT_EQ(rec.Take(), std::vector<nlohmann::json>{on});
}

TEST(TraceEvents, TheEndOfRunCaptureRecordsItsCrop) {
    struct Case {
        int w, h;
        nlohmann::json shot;
    };
    // The editor's margin of 200 on an 800-pixel reference screen; y counts from the bottom.
    const Case cases[] = {
        {1080,
         1920,
         {{"width", 1080}, {"height", 1920}, {"cropX", 0}, {"cropY", 360}, {"cropWidth", 1080}, {"cropHeight", 1080}}},
        {1600,
         1000,
         {{"width", 1600}, {"height", 1000}, {"cropX", 425}, {"cropY", 0}, {"cropWidth", 750}, {"cropHeight", 750}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        sb::ApplicationInfo info;
        info.screenWidth = c.w;
        info.screenHeight = c.h;
        sb::World world(info);
        world.CreateObject("Camera").AddComponent<sb::Camera>();
        GSocialManager& social = world.CreateObject("GSocialManager").AddComponent<GSocialManager>();
        social.topScreenShot = 200;
        world.Frame(1.0 / 60);
        Recorder rec("screenshot.taken");
        social.SaveScreenShot(nullptr);
        world.Frame(1.0 / 60);
        EXPECT_EQ(rec.Take(), std::vector<nlohmann::json>{c.shot});
    }
}

}  // namespace
