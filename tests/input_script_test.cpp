// Input scripts: the line format with its errors, reading files, and scripted taps, back keys and
// clicks reaching the game in the frames their times name, through the session and the binary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/session.h"
#include "engine/input_feed.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/GStateManager.h"

namespace {

using Kind = sb::InputScript::Event::Kind;

std::string TempDir() { return sb::test::TempDir("sb-script-"); }

std::string WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// "kind@time:line[:target]" per event, for comparing whole scripts at once.
std::string Describe(const sb::InputScript& s) {
    std::string out;
    for (const auto& e : s.events()) {
        char time[32];
        std::snprintf(time, sizeof time, "%g", e.time);
        out += std::string(e.kind == Kind::Tap    ? "tap"
                           : e.kind == Kind::Back ? "back"
                                                  : "click") +
               "@" + time + ":" + std::to_string(e.line) + (e.target.empty() ? "" : ":" + e.target) + " ";
    }
    return out;
}

TEST(InputScriptParse, GoodScriptsGiveTheirEventsInFileOrder) {
    struct Case {
        std::string text;
        const char* events;
    } cases[] = {
        {"", ""},
        {"# only comments\n\n   \n\t# indented\n", ""},
        {"0 tap", "tap@0:1 "},
        {"1.5 back\r\n2 tap\r\n", "back@1.5:1 tap@2:2 "},  // written on a system with CRLF line ends
        {"# head\n\n.5 tap\n", "tap@0.5:3 "},              // line numbers count the skipped lines
        {"\t2\tclick  Play Button  \n", "click@2:1:Play Button "},
        {"1 click #7\n", "click@1:1:#7 "},  // '#' only starts a comment at the line's start
        {"3 tap\n3. click A\n3.000 back\n", "tap@3:1 click@3:2:A back@3:3 "},  // equal times keep file order
    };
    for (const Case& c : cases) {
        sb::InputScript s;
        std::string error;
        EXPECT_TRUE(s.Parse(c.text, "t.txt", error)) << c.text << ": " << error;
        EXPECT_EQ(Describe(s), c.events) << c.text;
        EXPECT_EQ(s.pending(), s.events().size());
    }
}

TEST(InputScriptParse, AMalformedLineIsRefusedWithItsFileAndLine) {
    struct Case {
        std::string text;
        const char* where;  // "t.txt:N:"
        const char* what;
    } cases[] = {
        {"abc tap", "t.txt:1:", "bad time 'abc'"},
        {"-1 tap", "t.txt:1:", "bad time"},
        {"+1 tap", "t.txt:1:", "bad time"},
        {"1e3 tap", "t.txt:1:", "bad time"},
        {"inf tap", "t.txt:1:", "bad time"},
        {"nan tap", "t.txt:1:", "bad time"},
        {"0x10 tap", "t.txt:1:", "bad time"},
        {"1.2.3 tap", "t.txt:1:", "bad time"},
        {". tap", "t.txt:1:", "bad time"},
        {"1,5 tap", "t.txt:1:", "bad time"},
        {"tap", "t.txt:1:", "bad time 'tap'"},
        {"0 tap\n1", "t.txt:2:", "missing event"},
        {"1 jump", "t.txt:1:", "unknown event 'jump'"},
        {"1 TAP", "t.txt:1:", "unknown event"},
        {"1 tapx", "t.txt:1:", "unknown event"},
        {std::string("1 tap\0", 6), "t.txt:1:", "unknown event 'tap\\x00'"},
        {"1 click", "t.txt:1:", "click needs"},
        {"1 click  \t ", "t.txt:1:", "click needs"},
        {"1 click A\x1b[2JB", "t.txt:1:", "control characters"},
        {"1 tap now", "t.txt:1:", "unexpected 'now' after tap"},
        {"1 back 2", "t.txt:1:", "unexpected '2' after back"},
        {"2 tap\n1 tap", "t.txt:2:", "before the previous event's 2"},
        {"1 tap\n# between\n\n0.5 back", "t.txt:4:", "backwards"},
        {"1 tap\n" + std::string(sb::InputScript::kMaxLine + 1, ' '), "t.txt:2:", "line longer"},
    };
    for (const Case& c : cases) {
        sb::InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.text, "t.txt", error)) << c.text;
        EXPECT_NE(error.find(std::string("input script ") + c.where), std::string::npos) << c.text << ": " << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.text << ": " << error;
        EXPECT_TRUE(s.events().empty()) << c.text;  // nothing half-read stays behind
    }
}

TEST(InputScriptLoad, ReadsFilesLineByLineAndRefusesWhatItCannotRead) {
    const std::string dir = TempDir();
    sb::InputScript s;
    std::string error;

    ASSERT_TRUE(s.Load(WriteFile(dir + "/good.txt", "# test\r\n0.25 tap\r\n\r\n1 click Play\r\n2 back"), error))
        << error;
    EXPECT_EQ(Describe(s), "tap@0.25:2 click@1:4:Play back@2:5 ");  // the last line has no line end

    struct Bad {
        std::string path;
        const char* what;
    } bad[] = {
        {dir + "/missing.txt", "cannot read input script "},
        {dir, "cannot read input script "},  // a folder
        {WriteFile(dir + "/bad.txt", "0 tap\n\n2 hop\n"), "input script "},
        // A file without line ends fails on its first overlong line instead of being read whole.
        {WriteFile(dir + "/long.txt", std::string(100000, '1')), "input script "},
    };
    for (const Bad& b : bad) {
        error.clear();
        EXPECT_FALSE(s.Load(b.path, error)) << b.path;
        EXPECT_NE(error.find(b.what + b.path), std::string::npos) << error;
        EXPECT_TRUE(s.events().empty());
    }
    EXPECT_FALSE(s.Load(dir + "/bad.txt", error));
    EXPECT_NE(error.find("bad.txt:3: unknown event 'hop'"), std::string::npos) << error;
    EXPECT_FALSE(s.Load(dir + "/long.txt", error));
    EXPECT_NE(error.find("long.txt:1: line longer"), std::string::npos) << error;
}

// A UI button that notes the frames and screen points of its clicks.
class ClickProbe : public sb::Component, public sb::PointerClickHandler {
public:
    std::vector<uint64_t> frames;
    std::vector<sb::Vector2> at;
    void OnPointerClick(sb::PointerEventData& e) override {
        frames.push_back(world().time().frameCount);
        at.push_back(e.position);
    }
};

// Notes what the game reads from the input each frame: taps on the play area and the back key.
class InputProbe : public sb::Component {
public:
    std::vector<uint64_t> tapFrames, backFrames, pressFrames;
    std::vector<sb::Vector2> presses;

protected:
    void OnFrame() override {
        const sb::Input& in = world().input();
        const uint64_t f = world().time().frameCount;
        for (int i = in.taps(); i > 0; --i) tapFrames.push_back(f);
        if (in.backKeyUp()) backFrames.push_back(f);
        for (const sb::PointerEvent& e : in.pointerEvents())
            if (e.phase == sb::PointerPhase::Down) {
                pressFrames.push_back(f);
                presses.push_back(e.position);
            }
    }
};

struct ScriptWorld : ::testing::Test {
    static sb::ApplicationInfo Info() {
        sb::ApplicationInfo info;
        info.screenWidth = 1080;  // the canvas's reference size: canvas units are pixels
        info.screenHeight = 1920;
        return info;
    }
    ScriptWorld() : world(Info()) {
        sb::Log::SetQuiet(true);
        sb::Log::SetSink([this](sb::Log::Level l, std::string_view t) {
            if (l == sb::Log::Level::Warning) warnings.emplace_back(t);
        });
        probe = &world.CreateObject("Probe").AddComponent<InputProbe>();
        sb::GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<sb::Canvas>();
        // An inactive object of the same name comes first: it must not take the click.
        sb::GameObject& stale = Button(canvas, "Play", 0, 0);
        staleClicks = stale.GetComponent<ClickProbe>();
        stale.SetActive(false);
        sb::GameObject& play = Button(canvas, "Play", 600, 300);
        clicks = play.GetComponent<ClickProbe>();
        // On a hidden canvas: nothing to click on screen.
        sb::GameObject& overlay = world.CreateObject("Overlay");
        overlay.AddComponent<sb::Canvas>().SetEnabled(false);
        Button(overlay, "Hidden", 100, 100);
    }
    ~ScriptWorld() override { sb::Log::SetSink(nullptr); }

    // A 200 x 100 button with its top-left corner at (x, y) on screen.
    sb::GameObject& Button(sb::GameObject& parent, const char* name, float x, float y) {
        sb::GameObject& go = world.CreateObject(name, &parent.transform());
        sb::RectTransform& rt = go.AddComponent<sb::RectTransform>();
        rt.SetAnchors({0, 1}, {0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({200, 100});
        rt.SetAnchoredPosition({x, -y});
        go.AddComponent<sb::Image>();
        go.AddComponent<ClickProbe>();
        return go;
    }
    // Runs frames the way the session does: clear the input, feed the due events, run the frame.
    void Frames(sb::InputScript& script, int n) {
        constexpr double kDt = 1.0 / 60;
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            script.BeforeFrame(world, world.time().unscaledTime + kDt);
            world.Frame(kDt);
        }
    }

    sb::World world;
    InputProbe* probe = nullptr;
    ClickProbe* clicks = nullptr;
    ClickProbe* staleClicks = nullptr;
    std::vector<std::string> warnings;
};

TEST_F(ScriptWorld, TapsBackKeysAndClicksReachTheGameInTheFrameTheirTimeNames) {
    sb::InputScript script;
    std::string error;
    ASSERT_TRUE(
        script.Parse("0.05 tap\n"
                     "0.1 back\n"
                     "0.25 click Play\n"
                     "0.25 click Nowhere\n"
                     "# at one second: the 60th frame of 1/60 s\n"
                     "1 tap\n"
                     "1 tap\n"
                     "1 click Hidden\n",
                     "fixture", error))
        << error;

    Frames(script, 59);
    EXPECT_EQ(script.pending(), 3u);  // the frame before one second leaves those events waiting
    Frames(script, 10);
    EXPECT_EQ(script.pending(), 0u);

    const sb::Vector2 tap = sb::InputScript::TapPoint(world);
    EXPECT_EQ(probe->tapFrames, (std::vector<uint64_t>{3, 15, 60, 60}));  // a click presses the screen too
    EXPECT_EQ(probe->backFrames, (std::vector<uint64_t>{6}));
    EXPECT_EQ(clicks->frames, (std::vector<uint64_t>{15}));
    ASSERT_EQ(clicks->at.size(), 1u);
    EXPECT_FLOAT_EQ(clicks->at[0].x, 700);  // the button's centre
    EXPECT_FLOAT_EQ(clicks->at[0].y, 350);
    EXPECT_TRUE(staleClicks->frames.empty());
    // Taps land on the play area; the names that match no shown UI object press nothing.
    ASSERT_EQ(probe->presses.size(), 4u);
    for (std::size_t i : {0u, 2u, 3u}) {
        EXPECT_FLOAT_EQ(probe->presses[i].x, tap.x) << i;
        EXPECT_FLOAT_EQ(probe->presses[i].y, tap.y) << i;
    }

    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("line 4"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("'Nowhere'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("line 8"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find("'Hidden'"), std::string::npos) << warnings[1];
    Frames(script, 60);
    EXPECT_EQ(warnings.size(), 2u);  // each skipped click is reported once
}

TEST_F(ScriptWorld, ClickTargetsAreActiveObjectsOnShownCanvases) {
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"Play", true}, {"Hidden", false}, {"Canvas", false}, {"Probe", false}, {"play", false}, {"", false}};
    for (const Case& c : cases) {
        sb::RectTransform* rt = sb::InputScript::FindClickTarget(world, c.name);
        EXPECT_EQ(rt != nullptr, c.found) << c.name;
        if (rt) {
            EXPECT_EQ(rt->gameObject().GetComponent<ClickProbe>(), clicks) << c.name;
        }
    }
}

// The session reads --input-script and plays it into the screens demo: a click on a button of
// the first screen moves to the second, whose back key returns to the first.
TEST(InputScriptSession, TheSessionPlaysTheScriptIntoTheScreens) {
    sb::Log::SetQuiet(true);
    const std::string dir = TempDir();
    sb::Options o;
    o.headless = true;
    o.demo = "screens";
    o.dataDir = dir + "/data";
    o.inputScript = WriteFile(dir + "/script.txt", "1 click Concurrent\n3 back\n");
    sb::Session session(o);
    std::string error;
    ASSERT_TRUE(session.Init(error)) << error;
    GStateManager* mgr = nullptr;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) ASSERT_TRUE(session.Step(sb::Session::kHeadlessFrame));
        mgr = session.world().FindObjectOfType<GStateManager>();
        ASSERT_NE(mgr, nullptr);
    };
    run(59);
    EXPECT_EQ(mgr->current(), "Alpha");
    run(120);
    EXPECT_EQ(mgr->current(), "Beta");
    run(120);
    EXPECT_EQ(mgr->current(), "Alpha");
    session.Finish();
}

int RunBinary(const std::string& args, std::string& err) {
    const std::string errFile = TempDir() + "/stderr.txt";
    const std::string cmd = std::string(SB_BINARY) + " " + args + " >/dev/null 2>" + errFile;
    const int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InputScriptBinary, ABadScriptStopsTheStartLikeABadOption) {
    const std::string dir = TempDir();
    struct Case {
        std::string script;
        int code;
        std::string message;
    } cases[] = {
        {WriteFile(dir + "/ok.txt", "# fine\n0.1 tap\n0.2 back\n0.3 click Nothing\n"), 0, ""},
        {WriteFile(dir + "/bad.txt", "0.1 tap\n\n0.05 back\n"), 2, "input script " + dir + "/bad.txt:3:"},
        {dir + "/absent.txt", 2, "cannot read input script " + dir + "/absent.txt"},
    };
    for (const Case& c : cases) {
        const std::string data = dir + "/data-" + std::to_string(c.code);
        std::string err;
        EXPECT_EQ(RunBinary("--headless --frames 30 --data-dir " + data + " --input-script " + c.script, err), c.code)
            << c.script << ": " << err;
        if (c.code != 0) {
            EXPECT_NE(err.find("switchback: " + c.message), std::string::npos) << err;
            struct stat st {};
            EXPECT_NE(::stat(data.c_str(), &st), 0) << "a refused start creates no data folder";
        } else {
            EXPECT_NE(err.find("line 4: no UI object named 'Nothing'"), std::string::npos) << err;
        }
    }
}

}  // namespace
