/*
 * Turns the command line into an Options value and supplies the help text and the fallback data
 * folder. ParseOptions walks the arguments from left to right and stores each value once it passes
 * its check, then tests combinations after the loop, so those tests do not depend on the order of
 * the options. The first problem ends the parse with false and a message in `error`; fields stored
 * before it keep their new values, so the Options should not be used then. File names are stored
 * as typed and not opened here.
 */
#include "app/options.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "engine/number_text.h"

namespace sb {

const char* UsageText() {
    // Adjacent literals join into one string with static storage, so the caller has nothing to
    // free. The ranges written here are repeated by hand from the checks in ParseOptions, so
    // change both together.
    return "usage: switchback [options]\n"
           "  (no options)            the game in a window\n"
           "  --headless              no window, no GL, no sound device; fixed frame time\n"
           "  --frames N              stop after N frames\n"
           "  --seed S                seed the random numbers (deterministic runs)\n"
           "  --data-dir DIR          preferences, log and share file go to DIR\n"
           "  --print-prefs           print the stored preferences as JSON and exit\n"
           "  --autoplay              a built-in pilot taps at the track's corners\n"
           "  --runs N                with --autoplay: play N runs and quit\n"
           "  --report FILE           at exit, write a JSON report of the finished runs\n"
           "  --input-script FILE     timed input: '<seconds> tap', '<seconds> back', '<seconds> click <name>'\n"
           "  --screenshot FILE       save the screen of --screenshot-frame N as PNG (exit code 1 when it\n"
           "                          could not be written; needs the window backend, not --headless)\n"
           "  --screenshot-frame N    the frame to save (default 1)\n"
           "  --window WxH            window size in pixels (default 540x960)\n"
           "  --fullscreen            full-screen window\n"
           "  --safe-insets T,R,B,L   simulate a notch and a home indicator: the pixels at the top, right,\n"
           "                          bottom and left edges that buttons and texts keep out of (default 0,0,0,0)\n"
           "  --diagnostics           show the smoothed frame time (top left) and the version (top right)\n"
           "  --demo NAME             a demo scene instead of the game\n"
           "  --trace FILE            write the game's events as JSON lines (see the README)\n"
           "  --set C.field=VALUE     override a scene component's field (repeatable; --help lists them)\n"
           "  --ads-fill F            simulated ads: chance 0..1 that a request gets an ad (default 1)\n"
           "  --ads-fail F            simulated ads: chance 0..1 that a request fails (default 0)\n"
           "  --ads-latency S         simulated ads: each request is answered within S seconds, 0..60 (default 0.5)\n"
           "  --services on|off       the mobile services' dependency check succeeds or fails (default on)\n"
           "  --fetch ok|fail|throttled|slow|pending|invalid  remote-configuration fetch outcome; slow takes\n"
           "                        5 s; pending ends the task with the fetch still pending (default ok)\n"
           "  --push FILE             push messages to deliver, one JSON object per line\n"
           "  --leaderboard URL       the online leaderboard server (http:// or https://); without it the\n"
           "                          simulated board on this device\n"
           "                          (these seven may also sit in settings.json in the data folder)\n"
           "  --record FILE           write every finished run of this program as a run record\n"
           "  --replay FILE           re-simulate a run record: with --headless print a JSON verdict per\n"
           "                          run (exit 0 all match, 1 a mismatch, 2 a bad record); else watch it\n"
           "  --replay-speed X        watch a replay X times faster, 0.1..100 (default 1)\n"
           "  --refresh-hz R          the window's frames take exactly 1/R s each, 10..1000 (a simulated\n"
           "                          display; default: measured)\n"
           "  --help                  this text\n";
}

// Starts at 1 to pass over the program's name. Giving an option twice lets the later value win,
// except for --set and the service options, which accumulate. --help does not stop the parse, so
// an unknown option after it is still an error.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Fetches the current option's value and moves `i` past it, so the loop does not read it
        // as an option. Whatever comes next is taken, even if it starts with dashes: `--report
        // --headless` stores "--headless" as the report's name. The pointer refers into argv.
        auto next = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = "missing value for " + a;
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        int64_t n = 0;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--print-prefs")
            o.printPrefs = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--diagnostics")
            o.diagnostics = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--frames" || a == "--screenshot-frame") {
            // The upper limit is that of the destination type, so the cast that follows cannot
            // change an accepted number. --runs uses INT_MAX for the same reason.
            if (!next(v) || !ParseIntegerOption(a, v, 0, LONG_MAX, n, error)) return false;
            (a == "--frames" ? o.frames : o.screenshotFrame) = static_cast<long>(n);
        } else if (a == "--runs") {
            if (!next(v) || !ParseIntegerOption(a, v, 0, INT_MAX, n, error)) return false;
            o.runs = static_cast<int>(n);
        } else if (a == "--seed") {
            // The number passes through a signed 64-bit value, hence the limit. `seeded` is kept
            // apart from the seed because 0 is a valid seed: `--seed 0` still counts as given, and
            // still clashes with --replay.
            if (!next(v) || !ParseIntegerOption(a, v, 0, INT64_MAX, n, error)) return false;
            o.seed = static_cast<uint64_t>(n);
            o.seeded = true;
        } else if (a == "--data-dir") {
            if (!next(v)) return false;
            o.dataDir = v;
        } else if (a == "--report") {
            if (!next(v)) return false;
            o.reportFile = v;
        } else if (a == "--input-script") {
            if (!next(v)) return false;
            o.inputScript = v;
        } else if (a == "--screenshot") {
            if (!next(v)) return false;
            o.screenshotFile = v;
        } else if (a == "--trace" || a == "--set") {
            // The two options share the fetch but not the storage: a second --trace replaces the
            // first path, while each --set is appended in command-line order.
            if (!next(v)) return false;
            if (a == "--trace")
                o.traceFile = v;
            else
                o.overrides.emplace_back(v);
        } else if (a == "--record" || a == "--replay") {
            if (!next(v)) return false;
            (a == "--record" ? o.recordFile : o.replayFile) = v;
        } else if (a == "--replay-speed") {
            double x = 0;
            if (!next(v) || !ParseDecimalOption(a, v, 0.1, 100, x, error)) return false;
            o.replaySpeed = x;
        } else if (a == "--refresh-hz") {
            // The lower bound of 10 means that a rate given here passes RunWindow's test for a
            // value above 0, which turns vsync off and caps the frames at that rate.
            if (!next(v) || !ParseIntegerOption(a, v, 10, 1000, n, error)) return false;
            o.refreshHz = static_cast<int>(n);
        } else if (a == "--demo") {
            if (!next(v)) return false;
            o.demo = v;
        } else if (a == "--window") {
            if (!next(v)) return false;
            const std::string_view size = v;
            // The size is split at the first x of either case, so "720x1280" gives 720 and 1280.
            // The missing separator has to be tested first, because adding 1 to npos wraps to 0
            // and the whole text would be read as the height. Both numbers go into locals, so a
            // bad height leaves the stored width alone.
            const std::size_t x = size.find_first_of("xX");
            int64_t w = 0, h = 0;
            if (x == std::string_view::npos || !ParseInteger(size.substr(0, x), 64, 16384, w) ||
                !ParseInteger(size.substr(x + 1), 64, 16384, h)) {
                error = std::string("bad window size: ") + v + " (expected WxH, each from 64 to 16384)";
                return false;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        } else if (a == "--safe-insets") {
            if (!next(v)) return false;
            std::string_view rest = v;
            // The order of these pointers is the order of the numbers in the option: top, right,
            // bottom, left.
            int* const edges[] = {&o.safeTop, &o.safeRight, &o.safeBottom, &o.safeLeft};
            for (std::size_t k = 0; k < std::size(edges); ++k) {
                // The first three edges must end at a comma, while the last takes all that is
                // left. "10,0,20" fails at the third edge, which finds no comma; "1,2,3,4,5"
                // leaves "4,5" for the last edge, which is not a whole number.
                const std::size_t comma = k + 1 < std::size(edges) ? rest.find(',') : rest.size();
                int64_t px = 0;
                if (comma == std::string_view::npos || !ParseInteger(rest.substr(0, comma), 0, 16384, px)) {
                    error = std::string("bad safe insets: ") + v + " (expected T,R,B,L, each from 0 to 16384 pixels)";
                    return false;
                }
                *edges[k] = static_cast<int>(px);
                // On the last edge `comma` equals the length of the text, so `comma + 1` would lie
                // past its end and substr would throw; the minimum turns that into an empty rest.
                rest = rest.substr(std::min(rest.size(), comma + 1));
            }
        } else if (a == "--ads-fill" || a == "--ads-fail" || a == "--ads-latency" || a == "--services" ||
                   a == "--fetch" || a == "--push" || a == "--leaderboard") {
            if (!next(v)) return false;
            // Kept as name and text without the leading dashes, for example "ads-fill" and "0.5".
            // The value is not checked here, so a wrong one passes this function.
            o.sdk.emplace_back(a.substr(2), v);
        } else {
            // Names are compared whole, so `--frames=10` ends up here, as does a bare word without
            // dashes.
            error = "unknown option: " + a;
            return false;
        }
    }
    // Tested after the loop because --headless may stand after --screenshot on the command line.
    if (!o.screenshotFile.empty() && o.headless) {
        // Headless draws nothing: a file of the clear colour would pass for a picture of the game.
        error =
            "--screenshot needs the window backend; headless draws nothing (without a display, run without "
            "--headless under SDL_VIDEODRIVER=offscreen)";
        return false;
    }
    // The parser accepts no frame below 0, so a negative value means that none was given. An
    // explicit 0 is kept.
    if (!o.screenshotFile.empty() && o.screenshotFrame < 0) o.screenshotFrame = 1;
    if (!o.replayFile.empty()) {
        // A replay plays the record's own start, input and settings; these would change them.
        const char* clash = o.autoplay                                                   ? "--autoplay"
                            : !o.inputScript.empty()                                     ? "--input-script"
                            : o.seeded                                                   ? "--seed"
                            : !o.overrides.empty()                                       ? "--set"
                            : !o.sdk.empty()                                             ? "the service options"
                            : !o.demo.empty()                                            ? "--demo"
                            : !o.recordFile.empty()                                      ? "--record"
                            : (o.safeTop | o.safeRight | o.safeBottom | o.safeLeft) != 0 ? "--safe-insets"
                                                                                         : nullptr;
        // The chain above stops at its first match, so one clash is named at a time: with both
        // --seed and --set given, the message mentions --seed. The insets are combined with a
        // bitwise or, which is nonzero as soon as one edge is, so `--safe-insets 0,0,0,0` is
        // accepted with a replay.
        if (clash) {
            error = std::string("--replay plays the record's own start and input: drop ") + clash;
            return false;
        }
    }
    return true;
}

// Tries XDG_DATA_HOME, then HOME, then a folder relative to the working directory. With only
// HOME=/home/player set, the result is /home/player/.local/share/switchback. It just builds the
// path and creates no folder.
std::string DefaultDataDir() {
    // An empty variable counts as unset; otherwise the result would be "/switchback", at the root
    // of the file system.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/switchback";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/switchback";
    return "./switchback-data";
}

}  // namespace sb
