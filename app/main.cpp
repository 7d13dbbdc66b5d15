// switchback: the game in a window, or headless for tests, benchmarks and demos.
#include <cstdio>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/overrides.h"
#include "app/replay.h"
#include "app/session.h"
#include "engine/out_of_memory.h"
#if SB_HAVE_DESKTOP
#include "app/desktop_session.h"
#include "engine/sdl/desktop.h"
#endif

// Goes through the stages that can end the program before a session exists: options, help, stored
// preferences, then the run record. They share `error`, and a stage that fails prints it before
// returning. A bad command line or record gives 2, and having no window to show gives 1.
int main(int argc, char** argv) {
    sb::InstallOutOfMemoryHandler();
    sb::Options options;
    std::string error;
    if (!sb::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "switchback: %s\n%s", error.c_str(), sb::UsageText());
        return 2;
    }
    if (options.help) {
        std::fputs(sb::UsageText(), stdout);
        std::printf("fields that --set can change:\n%s", sb::OverridableFields().c_str());
        return 0;
    }
    if (options.printPrefs) return sb::PrintPrefs(options);
    // Declared outside the block that fills it, because the session created further down receives
    // a pointer to it.
    sb::RunRecord record;
    if (!options.replayFile.empty()) {
        std::string bytes;
        if (!sb::ReadRunRecordFile(options.replayFile, bytes, error)) {
            std::fprintf(stderr, "switchback: %s\n", error.c_str());
            return 2;
        }
        if (!sb::ParseRunRecord(bytes, record, error)) {
            std::fprintf(stderr, "switchback: %s: %s\n", options.replayFile.c_str(), error.c_str());
            // A malformed record still yields a JSON verdict on stdout, so a program reading that
            // stream sees the refusal; a file that cannot be read yields only the message on
            // stderr.
            sb::Verification refused;
            refused.refused = true;
            refused.error = error;
            std::fputs(sb::VerdictJson(refused).c_str(), stdout);
            return 2;
        }
        // A headless replay ends here without a Session. A windowed one falls through with
        // `record` filled and is played by the session below.
        if (options.headless) {
            const sb::Verification v = sb::VerifyRun(record);
            if (v.refused) std::fprintf(stderr, "switchback: %s: %s\n", options.replayFile.c_str(), v.error.c_str());
            std::fputs(sb::VerdictJson(v).c_str(), stdout);
            return sb::VerdictExitCode(v);
        }
    }
    sb::Session::InstallStopSignals();  // before SDL starts: it keeps handlers it finds in place
#if SB_HAVE_DESKTOP
    // Before the session starts: a window nobody can see is no way to play.
    if (!options.headless && !sb::WindowCanBeShown()) {
        std::fputs("no display: set DISPLAY, or use --headless\n", stderr);
        return 1;
    }
#endif
    auto session = std::make_unique<sb::Session>(options, options.replayFile.empty() ? nullptr : &record);
    if (!session->Init(error)) {
        std::fprintf(stderr, "switchback: %s\n", error.c_str());
        return session->initFailureCode();
    }
    if (options.headless) {
        while (session->Step(sb::Session::kHeadlessFrame)) {
        }
        const int code = session->Finish();
        // Finish has already run, so its work is done even after a signal, but the signal decides
        // the exit code: signal 15 gives 143 whatever `code` holds.
        return sb::Session::stopSignal() ? 128 + sb::Session::stopSignal() : code;
    }
#if SB_HAVE_DESKTOP
    const int code = sb::RunDesktop(std::move(session));
    return sb::Session::stopSignal() ? 128 + sb::Session::stopSignal() : code;
#else
    std::fprintf(stderr, "switchback: built without the desktop backend; use --headless\n");
    return 1;
#endif
}
