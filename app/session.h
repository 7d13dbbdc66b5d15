// One run of the program: the data folder and log, the world with its content, the frame loop's
// stop conditions and the exit work. Backends drive it one frame at a time.
#pragma once

#include <memory>
#include <string>

#include "app/autopilot.h"
#include "app/input_script.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/run_record.h"
#include "app/run_report.h"
#include "app/trace_file.h"
#include "platform/engine.h"

namespace sb::sdk {
class Simulated;
struct SdkConfig;
}  // namespace sb::sdk
namespace sb::online {
class OnlineGameServices;
}

namespace sb {

class Session {
public:
    explicit Session(Options options);
    // A session that replays `replay` (kept by the caller while the session lives): the record's
    // start state, settings, frame times and input instead of the options' and the player's; no
    // data folder (the preferences live in memory, nothing is written), no log file.
    Session(Options options, const RunRecord* replay);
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
    // How long the end of the program waits for the leaderboard server to answer kept scores.
    static constexpr double kExitDrainSeconds = 5;

    // Runs one frame; false once the session should end (frame limit, quit, runs done).
    bool Step(double realDeltaTime);
    // The online leaderboard's screen may hand over a run to watch (the desktop plays it). Asked
    // for, the session ends after that frame; TakeWatch gives the run's record.
    void EnableWatching();
    bool watchAsked() const { return !watch_.empty(); }
    std::string TakeWatch() { return std::move(watch_); }
    // Quit hooks, the report; returns the process exit code.
    int Finish();

    // SIGTERM, SIGINT or SIGHUP received since InstallStopSignals (0: none). The frame under way
    // finishes, Step returns false, and the session ends as it would at its frame limit, with its
    // report and trace written whole; the process exits with 128 + the signal.
    static int stopSignal();
    static void InstallStopSignals();

    // The finished runs seen so far (--report, --runs).
    const RunReport& report() const { return report_; }
    // The session so far as a run record: what a replay needs and the runs that ended. While
    // replaying, its checksums and runs are the replayed ones.
    const RunRecord& record() const { return record_; }
    // The record this session replays (null when it plays).
    const RunRecord* replaying() const { return replay_; }
    // Replaying: every recorded frame has been played.
    bool replayDone() const { return replay_ && replayFrame_ >= replay_->frames(); }
    // Replaying: the player pressed the back key to leave.
    bool replayLeft() const { return replayLeft_; }

    // The data folder's records of the last finished run and of the best one.
    static constexpr const char* kLastRunFile = "last-run.sbrun";
    static constexpr const char* kBestRunFile = "best-run.sbrun";

private:
    Options options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<sdk::Simulated> sdk_;                 // after the world: its scenes hold the clients' objects
    std::unique_ptr<online::OnlineGameServices> online_;  // --leaderboard: instead of the simulated board
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<InputScript> script_;
    std::unique_ptr<TraceFile> trace_;
    int initFailureCode_ = 1;
    RunReport report_;
    Ref<Component> diagnostics_;  // a display that --diagnostics switched on, while it lives
    void ShowDiagnostics();

    // Recording: the session so far, its frame clock, what the input looked like after the last frame.
    RunRecord record_;
    FrameTicks ticks_;
    uint32_t lastHeld_ = 0;
    int lastWidth_ = 0, lastHeight_ = 0;
    ApplicationInfo::Insets lastInsets_{};
    Vector2 pointerAfter_;
    bool pointerHeldAfter_ = false;
    int runsSeen_ = 0;
    int bestRecorded_ = -1;  // score of the run in the best-run file; -1 until it was read
    bool recordWritten_ = false;
    std::string watch_;    // a run to watch, from the leaderboard's screen
    std::string lastRun_;  // with --leaderboard: the record up to the last finished run, and its score
    int64_t lastRunScore_ = -1;
    // Replaying.
    const RunRecord* replay_ = nullptr;
    uint32_t replayFrame_ = 0;
    std::size_t replayInput_ = 0;
    double replayOwed_ = 0;  // real seconds the watched replay is behind
    bool replayLeft_ = false;

    void InitRecord(const sdk::SdkConfig& config);
    bool InitReplay(sdk::SdkConfig& config, std::string& error);
    // One frame of the world with `ticks` of time: the input already fed (recording) or taken
    // from the record (replaying) goes in first.
    void RunFrame(uint16_t ticks);
    void RecordInput();
    void ReplayInput();
    void AfterFrame();
    void RunEnded();
    bool StepReplay(double realDeltaTime);
};

// The data folder the options name (--data-dir, else the user's), without trailing slashes.
std::string DataFolder(const Options& options);
// --print-prefs: writes the preferences stored in the data folder to stdout as one JSON object
// (an absent store prints {}); returns the exit code.
int PrintPrefs(const Options& options);

// Creates a folder and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

}  // namespace sb
