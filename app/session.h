// One run of the program: the data folder and log, the world with its content, the frame loop's
// stop conditions and the exit work. Backends drive it one frame at a time.
#pragma once

#include <memory>
#include <string>

#include "app/autopilot.h"
#include "app/input_script.h"
#include "app/options.h"
#include "app/run_report.h"
#include "app/trace_file.h"
#include "platform/engine.h"

namespace sb::sdk {
class Simulated;
}

namespace sb {

class Session {
public:
    explicit Session(Options options);
    ~Session();

    // Prepares the data folder and log, builds the world and loads the first scene.
    bool Init(std::string& error);
    // The exit code for a failed Init: 2 when the command line named bad input (an input script
    // that cannot be read or has a malformed line), 1 otherwise.
    int initFailureCode() const { return initFailureCode_; }
    World& world() { return *world_; }
    const Options& options() const { return options_; }

    // The fixed frame time of the headless backend.
    static constexpr double kHeadlessFrame = 1.0 / 60.0;

    // Runs one frame; false once the session should end (frame limit, quit, runs done).
    bool Step(double realDeltaTime);
    // Quit hooks, the report; returns the process exit code.
    int Finish();

    // The finished runs seen so far (--report, --runs).
    const RunReport& report() const { return report_; }

private:
    Options options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<sdk::Simulated> sdk_;  // after the world: its scenes hold the clients' objects
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<InputScript> script_;
    std::unique_ptr<TraceFile> trace_;
    int initFailureCode_ = 1;
    RunReport report_;
    Ref<Component> diagnostics_;  // a display that --diagnostics switched on, while it lives
    void ShowDiagnostics();
};

// The data folder the options name (--data-dir, else the user's), without trailing slashes.
std::string DataFolder(const Options& options);
// --print-prefs: writes the preferences stored in the data folder to stdout as one JSON object
// (an absent store prints {}); returns the exit code.
int PrintPrefs(const Options& options);

// Creates a folder and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

}  // namespace sb
