// Runs a program session in the desktop window, and the runs the player chooses on the online
// leaderboard's screen to watch.
#include "app/desktop_session.h"

#include "app/run_record.h"
#include "engine/sdl/desktop.h"

namespace sb {

namespace {

int RunWindow(Session& session) {
    const Options& o = session.options();
    DesktopConfig config;
    config.width = o.windowWidth;
    config.height = o.windowHeight;
    config.fullscreen = o.fullscreen;
    config.fitToScreen = o.windowWidth == 540 && o.windowHeight == 960;  // the default size, not one asked for
    config.screenshotFile = o.screenshotFile;
    if (const RunRecord* r = session.replaying()) {
        // The record's screen: the replayed layout is the recorded one.
        config.width = r->screenWidth;
        config.height = r->screenHeight;
        config.fitToScreen = false;
    }
    if (o.refreshHz > 0) {
        config.vsync = false;
        config.frameCap = o.refreshHz;
    }
    config.screenshotFrame = o.screenshotFrame;
    DesktopHost host;
    std::string error;
    if (!host.Open(session.world(), config, error)) {
        Log::Error("No window: " + error);
        return 1;
    }
    host.Run([&session](double dt) { return session.Step(dt); });
    // A screenshot that was asked for and not written is a failure of the run, not a footnote.
    bool missing = false;
    if (!o.screenshotFile.empty() && !host.screenshotSaved() && !session.watchAsked()) {
        missing = true;
        if (static_cast<long>(session.world().time().frameCount) < o.screenshotFrame)
            Log::Error("No screenshot: the session ended before frame " + std::to_string(o.screenshotFrame));
    }
    const int code = session.Finish();
    host.Close();
    return code != 0 ? code : missing ? 1 : 0;
}

// Plays a run the leaderboard's screen handed over, in the window, until it ends or the back key
// leaves it.
void Watch(const Options& options, const std::string& bytes) {
    RunRecord record;
    std::string error;
    if (!ParseRunRecord(bytes, record, error)) {
        Log::Warning("Leaderboard: the run to watch cannot be played: " + error);
        return;
    }
    Options watching = options;
    watching.screenshotFile.clear();
    Session replay(watching, &record);
    if (!replay.Init(error)) {
        Log::Warning("Leaderboard: the run to watch cannot be played: " + error);
        return;
    }
    Log::Info("Leaderboard: watching a run of " + std::to_string(record.frames()) + " frames");
    RunWindow(replay);
}

}  // namespace

int RunDesktop(std::unique_ptr<Session> session) {
    for (;;) {
        session->EnableWatching();
        const int code = RunWindow(*session);
        if (!session->watchAsked()) return code;
        // One world at a time: the game's session ends, the run plays, and a new session starts
        // the game again at its menu (the loading scene leads there).
        const std::string bytes = session->TakeWatch();
        Options options = session->options();
        session.reset();
        Watch(options, bytes);
        // The first session took the screenshot (or not) and played the input script.
        options.screenshotFile.clear();
        options.inputScript.clear();
        session = std::make_unique<Session>(options);
        std::string error;
        if (!session->Init(error)) {
            Log::Error("switchback: " + error);
            return session->initFailureCode();
        }
    }
}

}  // namespace sb
