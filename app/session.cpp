/*
 * Builds one run of the program from its options, steps it frame by frame and winds it down. Init
 * must succeed before Step or Finish is called, since both use world_ unchecked. Each Step feeds
 * input, advances the world, lets the report observe the result and then tests the stop
 * conditions. Finish does the exit work that yields an exit code, while the destructor releases
 * the objects in a fixed order.
 */
#include "app/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/overrides.h"
#include "content/content.h"
#include "engine/input_feed.h"
#include "platform/prefs.h"
#include "sdk/simulated.h"
#include "services/GFPSCounter.h"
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

Session::Session(Options options) : options_(std::move(options)) {}

Session::~Session() {
    // The trace goes first because its writer reads the world's clock for each event. The explicit
    // resets matter too: members would otherwise be destroyed in reverse order, sdk_ before
    // world_, while the scenes still hold the clients' objects.
    if (trace_) trace_->Close();
    world_.reset();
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

bool Session::Init(std::string& error) {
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
    // Later failures, such as an unwritable trace or an unknown demo, give 1; a bad SDK
    // configuration sets 2 again itself. That configuration is loaded with the data folder's path,
    // so the folder is made first.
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
    // Without a given seed the session uses 1, so unseeded sessions start from the same seed too.
    const uint64_t seed = options_.seeded ? options_.seed : 1;
    world_ = std::make_unique<World>(info, seed);
    Log::Info("Switchback " + world_->app().version() + (options_.headless ? " headless" : "") + ", seed " +
              std::to_string(seed) + ", data folder " + dir);
    sdkConfig.ads.seed = seed;  // the network draws its own numbers: the game's stay as they were
    sdk_ = std::make_unique<sdk::Simulated>(*world_, sdkConfig, !options_.headless);
    content::Register(*world_);
    if (!options_.overrides.empty())
        world_->SetSceneBuiltHook([this](World& w, Scene&) { ApplyOverrides(w, options_.overrides); });
    // The trace, like the override hook above, must be in place before LoadScene, or the first
    // scene would be missed.
    if (!options_.traceFile.empty()) {
        trace_ = std::make_unique<TraceFile>();
        if (!trace_->Open(options_.traceFile, *world_)) {
            error = "cannot write the trace " + options_.traceFile;
            return false;
        }
        sdk_->adsNetwork().onTrace.Add([](std::string_view line) { TraceAdLine(line); });
    }
    const std::string first = options_.demo.empty() ? content::FirstScene() : options_.demo;
    if (!world_->LoadScene(first)) {
        error = "unknown scene or demo: " + first;
        return false;
    }
    if (options_.autoplay) autopilot_ = std::make_unique<Autopilot>(*world_, seed);
    return true;
}

bool Session::Step(double realDeltaTime) {
    if (options_.headless) InputFeed(world_->input()).BeginFrame();  // a window backend feeds and clears input itself
    if (autopilot_) autopilot_->BeforeFrame();
    // The script gets the last frame's time plus this step, not the time already reached: at 2.0 s
    // with a step of 0.5 it is asked for 2.5.
    if (script_) script_->BeforeFrame(*world_, world_->time().unscaledTime + realDeltaTime);
    world_->Frame(realDeltaTime);
    if (options_.diagnostics) ShowDiagnostics();
    // Observed before the stop tests, so the last frame is in the report and endedRuns is up to
    // date for the runs limit.
    report_.Observe(*world_);
    if (world_->app().quitRequested()) return false;
    // The runs limit applies only with the autopilot, and a negative limit means none. As the
    // tests follow the frame, a limit of 0 still runs one frame.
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

int Session::Finish() {
    // Shutdown comes before the trace is closed so that events raised by the quit hooks are still
    // written.
    world_->Shutdown();
    if (trace_) trace_->Close();
    if (!options_.reportFile.empty() && !report_.Write(options_.reportFile)) return 1;
    return 0;
}

}  // namespace sb
