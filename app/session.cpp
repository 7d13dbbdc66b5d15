#include "app/session.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "app/overrides.h"
#include "content/content.h"
#include "demos/demos.h"
#include "engine/input_feed.h"
#include "engine/out_of_memory.h"
#include "engine/saved_data.h"
#include "engine/world_internals.h"
#include "online/online_game_services.h"
#include "platform/prefs.h"
#include "screens/GTracker.h"
#include "sdk/simulated.h"
#include "services/GFPSCounter.h"
#include "services/GPGSIds.h"
#include "services/GVersionLogger.h"

namespace sb {

// Creates each prefix of the path in turn: "a/b" makes "a", then "a/b". A leading slash gives an
// empty prefix, which is skipped, and a trailing one only repeats the last folder.
bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    std::size_t i = 0;
    while (i <= path.size()) {
        const std::size_t slash = path.find('/', i);
        cur = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    struct stat st {};
    // EEXIST is also what mkdir reports for a plain file of that name, so the final check makes
    // sure the path is a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
volatile sig_atomic_t g_stopSignal = 0;
void OnStopSignal(int signal) { g_stopSignal = signal; }
}  // namespace

int Session::stopSignal() { return g_stopSignal; }

void Session::InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal of the same kind ends the program at once, should the frame not finish.
    action.sa_flags = SA_RESETHAND;
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

Session::Session(Options options) : options_(std::move(options)) {}

Session::Session(Options options, const RunRecord* replay) : options_(std::move(options)), replay_(replay) {}

Session::~Session() {
    if (trace_) trace_->Close();
    world_.reset();
    online_.reset();
    sdk_.reset();
    Log::SetFile("");
}

std::string DataFolder(const Options& options) {
    // The length test in the loop below keeps "/" itself intact, while "/data//" becomes "/data".
    std::string dir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

int PrintPrefs(const Options& options) {
    // Only looks: the folder is neither created nor cleaned up, and a bad file stays in place.
    Prefs prefs;
    prefs.OpenReadOnly(DataFolder(options));
    const std::string json = prefs.ToJson() + "\n";
    // Output is buffered, so a failed write may show up only at the flush; both must succeed for
    // exit code 0.
    return std::fputs(json.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

namespace {

std::string Decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The services' settings as a replay applies them again.
std::vector<std::pair<std::string, std::string>> ServiceSettings(const sdk::SdkConfig& c) {
    return {{"ads-fill", Decimal(c.ads.fill)},
            {"ads-fail", Decimal(c.ads.fail)},
            {"ads-latency", Decimal(c.ads.latency)},
            {"services", c.services ? "on" : "off"},
            {"fetch", sdk::FetchOutcomeName(c.fetch)}};
}

// The local date and time now, read as if it were UTC.
int64_t LocalClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const int64_t local = static_cast<int64_t>(timegm(&tm));
    return local > 0 ? local : 1;
}

// The process-wide flags of the screens start as in a fresh process: a second session in one
// process (a replay after another) sees what the first one would have seen.
void ResetProcessState() {
    GTracker::reachEndscreen = false;
    GTracker::canContinue = true;
}

// The score of the last run a record file in the data folder claims; 0 when there is none.
int RecordedBestScore(const std::string& path) {
    std::string bytes, error;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    if (!ReadRunRecordFile(path, bytes, error)) {
        Log::Warning("Run records: " + error + "; the next finished run replaces it");
        return 0;
    }
    RunRecord r;
    if (!ParseRunRecord(bytes, r, error)) {
        Log::Warning("Run records: " + path + " does not read (" + error + "); the next finished run replaces it");
        return 0;
    }
    return r.runs.empty() ? 0 : r.runs.back().result.score;
}

}  // namespace

bool Session::Init(std::string& error) {
    SetActivity("starting");
    ResetProcessState();
    if (replay_) {
        sdk::SdkConfig sdkConfig;
        if (!InitReplay(sdkConfig, error)) return false;
        return true;
    }
    // The script is read first: a bad one stops the session before anything is created.
    if (!options_.inputScript.empty()) {
        script_ = std::make_unique<InputScript>();
        if (!script_->Load(options_.inputScript, error)) {
            script_.reset();
            initFailureCode_ = 2;
            return false;
        }
    }
    if (!CheckOverrides(options_.overrides, error)) {
        initFailureCode_ = 2;
        return false;
    }
    initFailureCode_ = 1;
    const std::string dir = DataFolder(options_);
    if (!MakeDirectories(dir)) {
        error = "cannot create the data folder " + dir;
        return false;
    }
    sdk::SdkConfig sdkConfig;
    if (!sdk::LoadSdkConfig(sdkConfig, dir, options_.sdk, error)) {
        initFailureCode_ = 2;
        return false;
    }
    Log::SetFile(dir + "/switchback.log");
    ApplicationInfo info;
    info.dataPath = dir;
    info.screenWidth = options_.windowWidth;
    info.screenHeight = options_.windowHeight;
    info.safeInsets = {options_.safeTop, options_.safeBottom, options_.safeLeft, options_.safeRight};
    info.localClockStart = LocalClockNow();
    const uint64_t seed = options_.seeded ? options_.seed : 1;
    world_ = std::make_unique<World>(info, seed);
    Log::Info("Switchback " + world_->app().version() + (options_.headless ? " headless" : "") + ", seed " +
              std::to_string(seed) + ", data folder " + dir);
    sdkConfig.ads.seed = seed;  // the network draws its own numbers: the game's stay as they were
    sdk_ = std::make_unique<sdk::Simulated>(*world_, sdkConfig, !options_.headless);
    if (!sdkConfig.leaderboard.empty()) {
        online::OnlineConfig config;
        config.server = sdkConfig.leaderboard;
        config.dataFolder = dir;
        config.board = GPGSIds::leaderboard_high_score;
        online_ = std::make_unique<online::OnlineGameServices>(*world_, config, online::MakeHttpTransport());
        // A score goes with the record of the session up to the end of the run that made it.
        online_->recordOf = [this](int64_t score, std::string& out) {
            if (lastRun_.empty() || lastRunScore_ != score) return false;
            out = lastRun_;
            return true;
        };
        InstallGameServices(online_.get());
    }
    content::Register(*world_);
    demos::Register(*world_);
    if (!options_.overrides.empty())
        world_->SetSceneBuiltHook([this](World& w, Scene&) { ApplyOverrides(w, options_.overrides); });
    if (!options_.traceFile.empty()) {
        trace_ = std::make_unique<TraceFile>();
        if (!trace_->Open(options_.traceFile, *world_)) {
            error = "cannot write the trace " + options_.traceFile;
            return false;
        }
        sdk_->adsNetwork().onTrace.Add([](std::string_view line) { TraceAdLine(line); });
    }
    InitRecord(sdkConfig);
    const std::string first = options_.demo.empty() ? content::FirstScene() : options_.demo;
    if (!world_->LoadScene(first)) {
        error = "unknown scene or demo: " + first;
        return false;
    }
    if (options_.autoplay) autopilot_ = std::make_unique<Autopilot>(*world_, seed);
    SetActivity("running");
    return true;
}

void Session::InitRecord(const sdk::SdkConfig& config) {
    const ApplicationInfo& info = world_->app().info();
    record_.gameVersion = info.version;
    record_.contentHash = BuildContentHash();
    record_.seed = world_->seed();
    record_.wallClockStart = info.localClockStart;
    record_.screenWidth = lastWidth_ = info.screenWidth;
    record_.screenHeight = lastHeight_ = info.screenHeight;
    lastInsets_ = info.safeInsets;
    record_.safeInsets[0] = info.safeInsets.top;
    record_.safeInsets[1] = info.safeInsets.bottom;
    record_.safeInsets[2] = info.safeInsets.left;
    record_.safeInsets[3] = info.safeInsets.right;
    record_.screenDpi = info.screenDpi;
    record_.prefsJson = world_->prefs().ToJson();
    record_.overrides = options_.overrides;
    record_.services = ServiceSettings(config);
}

bool Session::InitReplay(sdk::SdkConfig& sdkConfig, std::string& error) {
    const RunRecord& r = *replay_;
    initFailureCode_ = 2;  // whatever stops a replay here is the record's fault
    auto refuse = [&error](const std::string& why) {
        error = "bad run record: " + why;
        return false;
    };
    if (r.gameVersion != ApplicationInfo{}.version || r.contentHash != BuildContentHash()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "made by another version of the game (%s, content %016llx; this is %s, %016llx)",
                      r.gameVersion.c_str(), static_cast<unsigned long long>(r.contentHash),
                      ApplicationInfo{}.version.c_str(), static_cast<unsigned long long>(BuildContentHash()));
        return refuse(buf);
    }
    for (const auto& [name, value] : r.services)
        if (name == "push" || !sdk::ApplySetting(sdkConfig, name, value, error, false)) return refuse(error);
    if (!CheckOverrides(r.overrides, error)) return refuse(error);
    const nlohmann::json prefs = nlohmann::json::parse(r.prefsJson, nullptr, false);
    if (prefs.is_discarded() || !prefs.is_object()) return refuse("its preferences are not a JSON object");
    for (auto it = prefs.begin(); it != prefs.end(); ++it)
        if (!it->is_string() &&
            !(it->is_number_integer() && it->get<int64_t>() >= INT32_MIN && it->get<int64_t>() <= INT32_MAX))
            return refuse("its preference " + it.key() + " is neither a string nor a 32-bit integer");
    options_.overrides = r.overrides;
    ApplicationInfo info;
    info.screenWidth = lastWidth_ = r.screenWidth;
    info.screenHeight = lastHeight_ = r.screenHeight;
    info.safeInsets = lastInsets_ = {r.safeInsets[0], r.safeInsets[1], r.safeInsets[2], r.safeInsets[3]};
    info.screenDpi = r.screenDpi;
    info.localClockStart = r.wallClockStart;
    world_ = std::make_unique<World>(info, r.seed);  // no data folder: memory only
    for (auto it = prefs.begin(); it != prefs.end(); ++it) {
        if (it->is_string())
            world_->prefs().SetString(it.key(), it->get<std::string>());
        else
            world_->prefs().SetInt(it.key(), static_cast<int>(it->get<int64_t>()));
    }
    sdkConfig.ads.seed = r.seed;
    sdk_ = std::make_unique<sdk::Simulated>(*world_, sdkConfig, false);
    content::Register(*world_);
    demos::Register(*world_);
    if (!options_.overrides.empty())
        world_->SetSceneBuiltHook([this](World& w, Scene&) { ApplyOverrides(w, options_.overrides); });
    // The replayed session keeps its own checksums and runs beside the record's.
    record_.gameVersion = r.gameVersion;
    record_.contentHash = r.contentHash;
    record_.seed = r.seed;
    if (!world_->LoadScene(content::FirstScene())) return refuse("the first scene does not load");
    initFailureCode_ = 1;
    return true;
}

void Session::RecordInput() {
    Input& input = world_->input();
    InputFeed feed(input);
    const InputFeed::KeyState keys = feed.Keys();
    FrameInput in;
    in.frame = record_.frames();
    in.held = keys.held;
    in.down = keys.down;
    in.up = keys.up;
    in.keyTaps = static_cast<uint8_t>(keys.keyTaps > 64 ? 64 : keys.keyTaps);
    if (keys.keyTaps != in.keyTaps) feed.SetKeys({keys.held, keys.down, keys.up, in.keyTaps});
    // Pointer positions in sixteenths of a pixel: what the record keeps is what this frame sees.
    std::vector<PointerEvent> events = input.pointerEvents();
    if (events.size() > 256) events.resize(256);
    for (PointerEvent& e : events) {
        RecordedPointer p;
        p.phase = static_cast<uint8_t>(e.phase);
        p.button = static_cast<uint8_t>(e.button < 0 || e.button > 2 ? 2 : e.button);
        p.pointerId = e.pointerId < -1 ? -1 : e.pointerId > (1 << 20) ? (1 << 20) : e.pointerId;
        constexpr float kLimit = 16384.0f * 4;
        p.x16 = static_cast<int32_t>(std::lround(std::fmax(-kLimit, std::fmin(kLimit, e.position.x)) * 16.0f));
        p.y16 = static_cast<int32_t>(std::lround(std::fmax(-kLimit, std::fmin(kLimit, e.position.y)) * 16.0f));
        e.phase = static_cast<PointerPhase>(p.phase);
        e.button = p.button;
        e.pointerId = p.pointerId;
        e.position = {static_cast<float>(p.x16) / 16.0f, static_cast<float>(p.y16) / 16.0f};
        in.pointers.push_back(p);
    }
    feed.SetPointerState(pointerAfter_, pointerHeldAfter_, events);
    // The screen's size and safe area shape the layout the pointer events land on.
    const ApplicationInfo& info = world_->app().info();
    const ApplicationInfo::Insets& safe = info.safeInsets;
    if (info.screenWidth != lastWidth_ || info.screenHeight != lastHeight_ || safe.top != lastInsets_.top ||
        safe.bottom != lastInsets_.bottom || safe.left != lastInsets_.left || safe.right != lastInsets_.right) {
        in.screenWidth = lastWidth_ = std::max(1, info.screenWidth);
        in.screenHeight = lastHeight_ = std::max(1, info.screenHeight);
        lastInsets_ = safe;
        in.safeInsets[0] = safe.top;
        in.safeInsets[1] = safe.bottom;
        in.safeInsets[2] = safe.left;
        in.safeInsets[3] = safe.right;
    }
    const bool quiet = in.held == lastHeld_ && in.down == 0 && in.up == 0 && in.keyTaps == 0 && in.pointers.empty() &&
                       in.screenWidth == 0;
    lastHeld_ = in.held;
    if (!quiet) record_.inputs.push_back(std::move(in));
}

void Session::ReplayInput() {
    const RunRecord& r = *replay_;
    InputFeed feed(world_->input());
    std::vector<PointerEvent> events;
    if (replayInput_ < r.inputs.size() && r.inputs[replayInput_].frame == replayFrame_) {
        const FrameInput& in = r.inputs[replayInput_++];
        lastHeld_ = in.held;
        feed.SetKeys({in.held, in.down, in.up, in.keyTaps});
        for (const RecordedPointer& p : in.pointers) {
            PointerEvent e;
            e.phase = static_cast<PointerPhase>(p.phase);
            e.button = p.button;
            e.pointerId = p.pointerId;
            e.position = {static_cast<float>(p.x16) / 16.0f, static_cast<float>(p.y16) / 16.0f};
            events.push_back(e);
        }
        if (in.screenWidth > 0) {
            lastWidth_ = in.screenWidth;
            lastHeight_ = in.screenHeight;
            lastInsets_ = {in.safeInsets[0], in.safeInsets[1], in.safeInsets[2], in.safeInsets[3]};
        }
    } else {
        feed.SetKeys({lastHeld_, 0, 0, 0});
    }
    feed.SetPointerState(pointerAfter_, pointerHeldAfter_, events);
    world_->app().info().screenWidth = lastWidth_;
    world_->app().info().screenHeight = lastHeight_;
    world_->app().info().safeInsets = lastInsets_;
}

void Session::RunFrame(uint16_t ticks) {
    if (replay_)
        ReplayInput();
    else
        RecordInput();
    record_.frameTicks.push_back(ticks);
    world_->Frame(static_cast<double>(ticks) / RunRecord::kTicksPerSecond);
    const Input& input = world_->input();
    pointerAfter_ = input.pointerPosition();
    pointerHeldAfter_ = input.pointerHeld();
    if (options_.diagnostics) ShowDiagnostics();
    report_.Observe(*world_);
    AfterFrame();
    if (replay_) ++replayFrame_;
}

void Session::AfterFrame() {
    if (record_.frames() % RunRecord::kCheckpointInterval == 0) record_.checkpoints.push_back(StateChecksum(*world_));
    if (report_.endedRuns() == runsSeen_) return;
    runsSeen_ = report_.endedRuns();
    if (report_.runs().empty()) return;
    record_.runs.push_back({record_.frames() - 1, report_.runs().back()});
    if (!replay_) RunEnded();
}

// A finished run: the last run's record, the best run's when it scored more, and --record's file.
void Session::RunEnded() {
    const std::string bytes = WriteRunRecord(record_);
    if (online_) {
        lastRun_ = bytes;
        lastRunScore_ = record_.runs.back().result.score;
    }
    const std::string dir = DataFolder(options_);
    std::string error;
    if (!SaveFileWhole(dir + "/" + kLastRunFile, bytes, error)) Log::Warning("Run records: " + error);
    if (bestRecorded_ < 0) bestRecorded_ = RecordedBestScore(dir + "/" + kBestRunFile);
    const int score = record_.runs.back().result.score;
    if (score > bestRecorded_) {
        if (SaveFileWhole(dir + "/" + kBestRunFile, bytes, error))
            bestRecorded_ = score;
        else
            Log::Warning("Run records: " + error);
    }
    if (!options_.recordFile.empty()) {
        if (SaveFileWhole(options_.recordFile, bytes, error))
            recordWritten_ = true;
        else
            Log::Error("Run records: " + error);
    }
}

bool Session::Step(double realDeltaTime) {
    if (g_stopSignal != 0) return false;                             // the frame before finished: the session ends here
    if (options_.headless) InputFeed(world_->input()).BeginFrame();  // a window backend feeds and clears input itself
    if (replay_) return StepReplay(realDeltaTime) && g_stopSignal == 0;
    // A simulated display: every frame takes exactly one refresh.
    if (!options_.headless && options_.refreshHz > 0) realDeltaTime = 1.0 / options_.refreshHz;
    const uint16_t ticks = ticks_.Next(realDeltaTime);
    if (autopilot_) autopilot_->BeforeFrame();
    if (script_)
        script_->BeforeFrame(*world_,
                             world_->time().unscaledTime + static_cast<double>(ticks) / RunRecord::kTicksPerSecond);
    RunFrame(ticks);
    if (g_stopSignal != 0) return false;
    if (world_->app().quitRequested() || !watch_.empty()) return false;
    if (autopilot_ && options_.runs >= 0 && report_.endedRuns() >= options_.runs) return false;
    if (options_.frames >= 0 && static_cast<long>(world_->time().frameCount) >= options_.frames) return false;
    return true;
}

// The displays switch themselves off when created; this debug switch turns on those of each new
// scene, from its first frame on.
void Session::ShowDiagnostics() {
    // The reference empties when the display it names is destroyed, which makes the search run
    // again for the next scene. In a scene without displays it stays empty and the search repeats
    // every frame.
    if (diagnostics_) return;
    std::vector<GameObject*> roots;
    world_->activeScene().GetRootObjects(roots);
    std::vector<GFPSCounter*> counters;
    std::vector<GVersionLogger*> versions;
    for (GameObject* go : roots) {
        go->GetComponentsInChildren(counters, true);
        go->GetComponentsInChildren(versions, true);
    }
    for (GFPSCounter* c : counters) {
        c->SetEnabled(true);
        diagnostics_ = c;
    }
    for (GVersionLogger* v : versions) {
        v->SetEnabled(true);
        diagnostics_ = v;
    }
}

namespace {

// A frame of a faster replay that is not shown: drawn only when the game captures the screen in
// it (the end-of-run picture), never presented.
class SkippedFrame final : public Backend {
public:
    explicit SkippedFrame(Backend* shown) : shown_(shown) {}
    void Render(World&, float alpha) override {
        alpha_ = alpha;
        drawn_ = false;
    }
    void DrawGui(World&, const Gui& gui) override { gui_ = &gui; }
    bool ReadScreen(World& world, const ScreenRect& rect, Texture2D& out) override {
        if (!drawn_) {
            shown_->Render(world, alpha_);
            if (gui_) shown_->DrawGui(world, *gui_);
            drawn_ = true;
        }
        return shown_->ReadScreen(world, rect, out);
    }

private:
    Backend* shown_;
    const Gui* gui_ = nullptr;
    float alpha_ = 0;
    bool drawn_ = false;
};

}  // namespace

bool Session::StepReplay(double realDeltaTime) {
    const RunRecord& r = *replay_;
    if (options_.headless) {
        if (replayDone()) return false;
        RunFrame(r.frameTicks[replayFrame_]);
        return !replayDone() && !(options_.frames >= 0 && static_cast<long>(replayFrame_) >= options_.frames);
    }
    // Watching: the player's input is ignored, only the back key counts (it leaves).
    if (world_->input().backKeyUp()) {
        replayLeft_ = true;
        return false;
    }
    if (replayDone()) {
        // The record ends as the end screen is entered: the game runs on without input for two
        // seconds, so the screen comes in before the window closes.
        if (r.frames() == 0 || replayOwed_ <= -2.0) return false;
        replayOwed_ -= realDeltaTime;
        RunFrame(r.frameTicks.back());
        return true;
    }
    // As many recorded frames as the real time (times the speed) covers; only the last is drawn.
    replayOwed_ += realDeltaTime * options_.replaySpeed;
    uint32_t n = 0;
    double covered = 0;
    while (replayFrame_ + n < r.frames()) {
        const double dt = static_cast<double>(r.frameTicks[replayFrame_ + n]) / RunRecord::kTicksPerSecond;
        if (covered + dt > replayOwed_ + 1e-9) break;
        covered += dt;
        ++n;
        // The frame a screenshot was asked of is drawn: it ends this batch.
        if (static_cast<long>(replayFrame_) + static_cast<long>(n) == options_.screenshotFrame) break;
    }
    replayOwed_ -= covered;
    if (replayOwed_ > 0.25) replayOwed_ = 0.25;  // a stall is not made up for at once
    Backend* backend = InternalsOf(*world_).services().backend();
    SkippedFrame skipped(backend);
    for (uint32_t i = 0; i < n; ++i) {
        InternalsOf(*world_).services().SetBackend(i + 1 == n || !backend ? backend : &skipped);
        RunFrame(r.frameTicks[replayFrame_]);
    }
    InternalsOf(*world_).services().SetBackend(backend);
    if (replayDone()) replayOwed_ = 0;
    return !world_->app().quitRequested();
}

void Session::EnableWatching() {
    if (online_) online_->watch = [this](std::string record) { watch_ = std::move(record); };
}

int Session::Finish() {
    SetActivity("finishing");
    // Scores of the last runs go out before the program ends, for a few seconds at most; what is
    // not answered by then stays kept for the next start.
    if (online_) online_->Drain(kExitDrainSeconds);
    if (!replay_ && !options_.recordFile.empty() && !recordWritten_) {
        // No run ended: the record still holds the session, for a fault report.
        std::string error;
        if (!SaveFileWhole(options_.recordFile, WriteRunRecord(record_), error)) {
            Log::Error("Run records: " + error);
            world_->Shutdown();
            return 1;
        }
    }
    world_->Shutdown();
    if (trace_) trace_->Close();
    if (!options_.reportFile.empty() && !report_.Write(options_.reportFile)) return 1;
    return 0;
}

}  // namespace sb
