// switchback in a web page: the session runs one frame per animation frame of the page.
// The page mounts the data folder from the browser's database before this starts.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "engine/web/web_host.h"
#include "platform/prefs.h"

namespace {

// The session and the host outlive main: the page calls the frame function after main returned.
std::unique_ptr<sb::Session> g_session;
std::unique_ptr<sb::WebHost> g_host;
std::string g_text;  // what the last query below returned, kept for the page to read

void Frame() {
    if (g_host->RunFrame([](double dt) { return g_session->Step(dt); })) return;
    emscripten_cancel_main_loop();
    g_session->Finish();
    g_host->Close();
    EM_ASM({
        if (Module.sbEnded) Module.sbEnded();
    });
}

}  // namespace

// For the page: the back gesture, the frame figures and the stored preferences.
extern "C" {
EMSCRIPTEN_KEEPALIVE void sb_web_back() {
    if (g_host) g_host->PressBack();
}
EMSCRIPTEN_KEEPALIVE const char* sb_web_stats() {
    g_text = g_host ? g_host->StatsJson() : "{}";
    return g_text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* sb_web_prefs() {
    g_text = g_session ? g_session->world().prefs().ToJson() : "{}";
    return g_text.c_str();
}
}

int main(int argc, char** argv) {
    sb::Options options;
    std::string error;
    if (!sb::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "switchback: %s\n", error.c_str());
        return 2;
    }
    g_session = std::make_unique<sb::Session>(options);
    if (!g_session->Init(error)) {
        std::fprintf(stderr, "switchback: %s\n", error.c_str());
        return g_session->initFailureCode();
    }
    if (options.headless) {
        while (g_session->Step(sb::Session::kHeadlessFrame)) {
        }
        return g_session->Finish();
    }
    g_host = std::make_unique<sb::WebHost>();
    if (!g_host->Open(g_session->world(), true, error)) {
        std::fprintf(stderr, "switchback: no canvas: %s\n", error.c_str());
        return 1;
    }
    // 0 frames per second: the page's animation frame paces the loop.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
