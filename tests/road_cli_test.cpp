// The binary over the whole road: the trace of an autopiloted session shows each run's screens in
// order and agrees with the report, and every rule of the road is in it; --set changes a scene field before the scene
// starts and refuses what it cannot set with one line and exit code 2; a desktop opens only web pages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "tests/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/web_address.h"

namespace {

using sb::test::FreshDir;

// Runs the real program through the shell in a temporary directory and judges it by what it leaves
// behind: exit status, report, trace and error text. Play() starts a session with a fixed seed and
// loads its files, and RunsFromTrace() turns the trace into one line of screens per run, which the
// tests compare with the report. A file that cannot be opened reads as empty text, so a failed
// start shows up in the checks that follow. The web address test calls its function directly and
// starts no process.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a session left: the exit status, the report's text and the trace's lines.
struct Played {
    // Holds the raw status from std::system, not a decoded exit code. Comparing it with 0 is
    // enough for success; any other code would have to be unpacked first.
    int code = -1;
    std::string report;
    std::vector<std::string> trace;
};

// The last argument turns exceptions off: bad or empty text gives a discarded value, which callers
// can test with is_discarded().
nlohmann::json Json(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

// The extra options go last on the command line and reach the shell unquoted, so one string can
// carry several. Error output is thrown away, which leaves the status and the two files as the
// only evidence.
Played Play(const std::string& name, const std::string& extra) {
    const std::string dir = FreshDir(name);
    Played s;
    const std::string cmd = std::string(SB_BINARY) + " --headless --autoplay --seed 1 --data-dir " + dir +
                            " --report " + dir + "/r.json --trace " + dir + "/t.jsonl " + extra + " 2>/dev/null";
    s.code = std::system(cmd.c_str());
    s.report = Read(dir + "/r.json");
    std::istringstream lines(Read(dir + "/t.jsonl"));
    for (std::string line; std::getline(lines, line);) s.trace.push_back(line);
    return s;
}

// The screens entered, one string per run ("Game Continue TouchToStart Game End"), from the trace.
std::vector<std::string> RunsFromTrace(const Played& s) {
    std::vector<std::string> runs;
    std::string cur;
    for (const std::string& line : s.trace) {
        const nlohmann::json e = Json(line);
        if (e["event"] != "screen.entered") continue;
        const std::string name = e["name"];
        // The menu lies between runs and belongs to none of them.
        if (name == "Menu") continue;
        cur += (cur.empty() ? "" : " ") + name;
        // The end screen closes a run. Screens collected after the last one are not returned, so a
        // run cut short by the end of the session is not counted.
        if (name == "End") {
            runs.push_back(cur);
            cur.clear();
        }
    }
    return runs;
}

TEST(RoadCli, TheTraceShowsEachRunsScreensAndAgreesWithTheReport) {
    const Played s = Play("road_trace", "--runs 8");
    ASSERT_EQ(s.code, 0);
    const nlohmann::json report = Json(s.report);
    ASSERT_FALSE(report.is_discarded());
    ASSERT_FALSE(s.trace.empty());
    std::map<std::string, int> events;
    long lastFrame = 0;
    for (const std::string& line : s.trace) {
        const nlohmann::json e = Json(line);
        ASSERT_FALSE(e.is_discarded());
        ASSERT_TRUE(e.contains("frame") && e.contains("time") && e.contains("realTime")) << e.dump();
        // Several records may share a frame, so equal numbers are accepted and only a step
        // backwards fails.
        EXPECT_GE(e["frame"].get<long>(), lastFrame) << "records come in frame order";
        lastFrame = e["frame"];
        ++events[e["event"].get<std::string>()];
    }
    // Looking up a kind that never occurred inserts a zero, so the check fails with that kind's
    // name.
    for (const char* kind : {"screen.entered", "screen.left", "overlay.shown", "music", "haptic", "sfx", "pref.written",
                             "score.submitted", "screenshot.taken", "ad.requested", "ad.shown", "log"})
        EXPECT_GT(events[kind], 0) << kind;

    const std::vector<std::string> runs = RunsFromTrace(s);
    const auto& reported = report["runs"];
    ASSERT_EQ(runs.size(), 8u);
    ASSERT_EQ(reported.size(), 8u);
    int continued = 0;
    // The n-th run in the trace is matched with the n-th in the report, so both must list runs in
    // the order played. Only a continued run passes through touch to start and a second stretch of
    // the game.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool c = reported[i]["continued"].get<bool>();
        continued += c;
        EXPECT_EQ(runs[i], c ? "Game Continue TouchToStart Game End" : "Game Continue End") << i;
    }
    // Together with the next check this makes sure that the seed covers both paths; with one kind
    // only, half of the comparison above would go untested.
    EXPECT_GT(continued, 0);
    EXPECT_LT(continued, 8) << "the seed declines some offers";
    EXPECT_EQ(report["totals"]["continued"].get<int>(), continued);
    // Eight runs give 16 saves whether continued or not, because a continued run gets no second
    // offer.
    EXPECT_EQ(events["score.submitted"], 2 * 8) << "every run saves on its one offer and at its end";
}

// Every rule of the road can be followed from outside: the run's states, turns, track pieces,
// camera swings, the master volume, the buttons' interactable flags and the end-of-run crop are in
// the trace with their fields, agree with the report and with each other, and the same seed writes
// the same trace.
TEST(RoadCli, TheTraceShowsEveryRuleOfTheRoad) {
    Played again;  // the same session beside it, for the comparison at the end
    std::thread second([&again] { again = Play("road_rules_again", "--runs 20"); });
    const Played s = Play("road_rules", "--runs 20");
    second.join();
    ASSERT_EQ(s.code, 0);
    const nlohmann::json report = Json(s.report);
    ASSERT_FALSE(report.is_discarded());

    using K = nlohmann::json::value_t;
    struct Field {
        const char* name;
        K kind;
    };
    struct Kind {
        const char* event;
        std::vector<Field> fields;
    };
    const K text = K::string, whole = K::number_unsigned, flag = K::boolean;
    const Kind kinds[] = {
        {"run.turn", {{"direction", text}, {"step", whole}}},
        {"track.placed",
         {{"index", whole},
          {"direction", text},
          {"turn", flag},
          {"stepDown", flag},
          {"obstacle", text},
          {"gem", flag},
          {"themeSwitch", flag},
          {"theme", whole}}},
        {"camera.swing", {{"view", text}, {"seconds", K::number_float}}},
        {"run.state", {{"from", text}, {"to", text}}},
        {"audio.volume", {{"master", K::number_float}}},
        {"ui.interactable", {{"object", text}, {"value", flag}}},
        {"screenshot.taken",
         {{"width", whole},
          {"height", whole},
          {"cropX", whole},
          {"cropY", whole},
          {"cropWidth", whole},
          {"cropHeight", whole}}},
    };
    std::map<std::string, std::vector<nlohmann::json>> seen;
    for (const std::string& line : s.trace) {
        const nlohmann::json e = Json(line);
        ASSERT_FALSE(e.is_discarded()) << line;
        seen[e["event"].get<std::string>()].push_back(e);
    }
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.event);
        ASSERT_FALSE(seen[k.event].empty());
        for (const nlohmann::json& e : seen[k.event])
            for (const Field& f : k.fields)
                ASSERT_TRUE(e.contains(f.name) && e[f.name].type() == f.kind) << f.name << " in " << e.dump();
    }

    // Each turn scores one point; the step count never goes back (two taps in frames with no
    // physics step between them turn at the same step).
    EXPECT_EQ(static_cast<long>(seen["run.turn"].size()), report["totals"]["score"].get<long>());
    uint64_t lastStep = 0;
    for (const nlohmann::json& e : seen["run.turn"]) {
        EXPECT_GE(e["step"].get<uint64_t>(), lastStep);
        lastStep = e["step"];
        EXPECT_TRUE(e["direction"] == "forward" || e["direction"] == "right") << e.dump();
    }

    // The track: numbered on from the start straight's 15 cubes, laid again for every run; the
    // theme switches agree with the report, and no more gems are picked up than were laid.
    long fresh = 0, switches = 0, gems = 0;
    int lastIndex = 0;
    for (const nlohmann::json& e : seen["track.placed"]) {
        const int index = e["index"];
        if (index == 15)
            ++fresh;
        else
            EXPECT_EQ(index, lastIndex + 1) << e.dump();
        lastIndex = index;
        switches += e["themeSwitch"].get<bool>();
        gems += e["gem"].get<bool>();
        const std::string obstacle = e["obstacle"];
        EXPECT_TRUE(obstacle == "none" || obstacle == "corner" || obstacle == "side") << e.dump();
        if (e["themeSwitch"].get<bool>()) {
            EXPECT_TRUE(e["stepDown"].get<bool>()) << "a switch steps down at once here";
        }
    }
    EXPECT_EQ(fresh, 20);
    EXPECT_EQ(switches, report["totals"]["themeSwitches"].get<long>());
    EXPECT_GE(gems, report["totals"]["gems"].get<long>());

    // The run states chain from the start's NONE; every loss is one capture with its square crop.
    std::string state = "NONE";
    long losses = 0;
    for (const nlohmann::json& e : seen["run.state"]) {
        EXPECT_EQ(e["from"], state) << e.dump();
        state = e["to"];
        losses += state == "GAMEOVER";
    }
    EXPECT_EQ(losses, 20 + report["totals"]["continued"].get<long>());
    EXPECT_EQ(static_cast<long>(seen["screenshot.taken"].size()), losses);
    for (const nlohmann::json& e : seen["screenshot.taken"]) {
        const int w = e["width"], h = e["height"], x = e["cropX"], y = e["cropY"], side = e["cropWidth"];
        EXPECT_EQ(e["cropHeight"].get<int>(), side);
        EXPECT_TRUE(side > 0 && x + side <= w && y + side <= h) << e.dump();
    }

    // The camera: into the game view at each run's start, back to the menu's after each run but
    // the last, and from one theme switch to the next between the mirrored view and the game view.
    long starts = 0, menus = 0;
    std::string nextSwing = "mirrored";
    for (const nlohmann::json& e : seen["camera.swing"]) {
        const double seconds = e["seconds"];
        if (seconds == 1.0) {
            EXPECT_EQ(e["view"], "game");
            ++starts;
        } else if (seconds == 0.0) {
            EXPECT_EQ(e["view"], "menu");
            ++menus;
        } else {
            EXPECT_EQ(e["view"], nextSwing) << e.dump();
            nextSwing = nextSwing == "mirrored" ? "game" : "mirrored";
        }
    }
    EXPECT_EQ(starts, 20);
    EXPECT_EQ(menus, 19);

    // Sound is on in a fresh data folder; every continue offer shows its button enabled.
    EXPECT_EQ(seen["audio.volume"].front()["master"].get<double>(), 1.0);
    bool offered = false;
    for (const nlohmann::json& e : seen["ui.interactable"])
        offered = offered || (e["object"] == "ButtonMovie" && e["value"].get<bool>());
    EXPECT_TRUE(offered);

    // The same seed writes the same trace, but for the remote configuration's wall-clock fetch time.
    ASSERT_EQ(again.trace.size(), s.trace.size());
    for (std::size_t i = 0; i < s.trace.size(); ++i)
        if (s.trace[i].find("last fetch time") == std::string::npos) {
            ASSERT_EQ(again.trace[i], s.trace[i]) << i;
        }
}

TEST(RoadCli, SetChangesAFieldBeforeTheSceneStarts) {
    // An offer open for a fifth of a second ends before the pilot has looked at it.
    const Played s = Play("road_set", "--runs 3 --set Continue.waitTime=0.2");
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(Json(s.report)["totals"]["continued"].get<int>(), 0);
    for (const std::string& r : RunsFromTrace(s)) EXPECT_EQ(r, "Game Continue End");
}

TEST(RoadCli, SetRefusesWhatItCannotSetInOneLine) {
    const std::string dir = FreshDir("road_set_bad");
    // The cases are an unknown object, an unknown field, text where a number belongs, a fraction
    // the field does not take, a missing field name and a missing object name.
    for (const char* bad : {"Nothing.field=1", "Continue.nothing=1", "Continue.waitTime=soon",
                            "GAdManager.showInterstitialEveryPlayerDie=2.5", "Continue=3", ".waitTime=1"}) {
        SCOPED_TRACE(bad);
        // The redirection truncates this file on each pass, so the text read back belongs to the
        // current case alone.
        const std::string err = dir + "/err.txt";
        const std::string cmd =
            std::string(SB_BINARY) + " --headless --frames 2 --data-dir " + dir + " --set " + bad + " 2>" + err;
        const int status = std::system(cmd.c_str());
        // The exit code can be unpacked only from a process that ended normally, so this has to
        // hold before the next line.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        const std::string text = Read(err);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(WebAddress, WebPagesOpenAsTheyAreStoreLinksThroughTheTableAndNothingElse) {
    struct Case {
        const char* url;
        const char* web;  // none: not opened
    };
    // A store link is rewritten only when it names an item: an empty id and a search are both
    // refused. The https scheme alone is not enough either, since a space or a line break in the
    // address refuses it.
    const Case cases[] = {
        {"https://www.example.com/a?b=c", "https://www.example.com/a?b=c"},
        {"market://details?id=com.switchback.game",
         "https://play.google.com/store/apps/details?id=com.switchback.game"},
        {"itms-apps://itunes.apple.com/app/id123", "https://apps.apple.com/app/id123"},
        {"market://details?id=", nullptr},
        {"market://search?q=x", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://example.com/a b", nullptr},
        {"https://example.com/\n", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = sb::WebAddressFor(c.url, out);
        // The result must match whether an address is expected; the output text is compared only
        // on success, so its content after a refusal is left open.
        EXPECT_EQ(ok, c.web != nullptr) << c.url;
        if (c.web) {
            EXPECT_EQ(out, c.web);
        }
    }
}

// The desktop opens a file only when it lies inside the data folder, whatever the URL's escapes
// and links say; web pages and store links as above.
TEST(WebAddress, TheDesktopOpensFilesOfTheDataFolderOnly) {
    const std::string root = sb::test::TempDir("sb-open-");
    const std::string data = root + "/data";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((data + "/sub").c_str(), 0700), 0);
    std::ofstream(data + "/shot 1.png") << "png";
    std::ofstream(data + "/sub/a.png") << "png";
    std::ofstream(root + "/secret.txt") << "secret";
    ASSERT_EQ(::symlink((root + "/secret.txt").c_str(), (data + "/link.png").c_str()), 0);
    ASSERT_EQ(::symlink(root.c_str(), (data + "/up").c_str()), 0);
    const std::string base = sb::FileUrl(data);
    struct Case {
        std::string url;
        std::string opened;  // empty: refused
    };
    const Case cases[] = {
        {base + "/shot%201.png", base + "/shot%201.png"},
        {base + "/sub/../sub/a.png", base + "/sub/a.png"},
        {base + "/sub/a%2epng", base + "/sub/a.png"},
        {"https://example.com/x", "https://example.com/x"},
        {base + "/../secret.txt", ""},
        {base + "/link.png", ""},
        {base + "/up/secret.txt", ""},
        {base + "/missing.png", ""},
        {base + "/sub", ""},
        {base, ""},
        {base + "/shot%2", ""},
        {base + "/shot%zz1.png", ""},
        {base + "/shot%0a1.png", ""},
        {"file://host" + data + "/sub/a.png", ""},
        {"file:relative.png", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(sb::DesktopAddressFor(c.url, data, out), !c.opened.empty()) << c.url;
        if (!c.opened.empty()) {
            EXPECT_EQ(out, c.opened) << c.url;
        }
    }
    std::string out;
    EXPECT_FALSE(sb::DesktopAddressFor(base + "/sub/a.png", "", out)) << "no data folder, no files";
}

}  // namespace
