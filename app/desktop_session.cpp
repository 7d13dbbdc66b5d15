// Runs a program session in the desktop window.
#include "app/desktop_session.h"

#include "engine/sdl/desktop.h"

namespace sb {

int RunDesktop(Session& session) {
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
    if (!o.screenshotFile.empty() && !host.screenshotSaved()) {
        missing = true;
        if (static_cast<long>(session.world().time().frameCount) < o.screenshotFrame)
            Log::Error("No screenshot: the session ended before frame " + std::to_string(o.screenshotFrame));
    }
    const int code = session.Finish();
    host.Close();
    return code != 0 ? code : missing ? 1 : 0;
}

}  // namespace sb
