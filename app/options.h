// The command line of the switchback binary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sb {

struct Options {
    bool headless = false;
    long frames = -1;  // stop after this many frames; -1 runs until quit
    uint64_t seed = 0;
    bool seeded = false;
    std::string dataDir;
    bool autoplay = false;
    int runs = -1;
    std::string reportFile;
    std::string traceFile;               // --trace: JSON lines of the game's events
    std::vector<std::string> overrides;  // --set Component.field=value, in order
    bool printPrefs = false;
    std::string inputScript;
    std::string screenshotFile;
    long screenshotFrame = -1;
    int windowWidth = 540;
    int windowHeight = 960;
    bool fullscreen = false;
    // --safe-insets: a notch and a home indicator simulated on the desktop, in pixels.
    int safeTop = 0, safeRight = 0, safeBottom = 0, safeLeft = 0;
    bool diagnostics = false;  // the frame-time and version displays
    std::string demo;
    bool help = false;
    std::string recordFile;  // --record: every finished run of this program, rewritten after each
    std::string replayFile;  // --replay: a run record to re-simulate (headless) or watch
    double replaySpeed = 1;  // --replay-speed: watching faster (or slower) than real time
    int refreshHz = 0;       // --refresh-hz: the window's frames come at exactly this rate (0: real time)
    // Options of the simulated SDKs, kept as given ("--ads-fill 0.5" becomes {"ads-fill", "0.5"}).
    std::vector<std::pair<std::string, std::string>> sdk;
};

// Parses argv; on a bad option fills `error` and returns false.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* UsageText();
// The user's data folder: $XDG_DATA_HOME/switchback, else ~/.local/share/switchback.
std::string DefaultDataDir();

}  // namespace sb
