// switchback in a web page: the session runs one frame per animation frame of the page.
// The page mounts the data folder from the browser's database before this starts.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "engine/system_overlay.h"
#include "engine/ui_draw.h"
#include "engine/web/web_host.h"
#include "engine/world_internals.h"
#include "platform/prefs.h"
#include "screens/GButton.h"
#include "screens/GOverlay.h"
#include "screens/GStateManager.h"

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

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

std::string RectJson(const sb::UiRect& r) {
    return "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height) + "]";
}

// What is on show, as the layout placed it in drawing-buffer pixels: the safe area, the buttons
// that can be pressed, the texts drawn and the banner's strip.
std::string LayoutJson(sb::World& world) {
    const sb::ScreenRect safe = sb::SafeAreaOf(world);
    std::string out = "{\"safeArea\":" +
                      RectJson({static_cast<float>(safe.x), static_cast<float>(safe.y), static_cast<float>(safe.width),
                                static_cast<float>(safe.height)}) +
                      ",\"buttons\":[";
    bool first = true;
    std::vector<GButton*> buttons;
    if (const GStateManager* screens = world.FindObjectOfType<GStateManager>()) {
        for (GState* s : screens->m_States) s->gameObject().GetComponentsInChildren(buttons);
        for (GOverlay* o : screens->m_Overlays) o->gameObject().GetComponentsInChildren(buttons);
    }
    for (GButton* b : buttons) {
        const auto* rt = b->GetComponent<sb::RectTransform>();
        if (!rt || !b->isActiveAndEnabled()) continue;
        out += std::string(first ? "" : ",") + "{\"name\":" + JsonString(b->gameObject().name()) +
               ",\"rect\":" + RectJson(rt->screenRect()) + "}";
        first = false;
    }
    out += "],\"texts\":[";
    first = true;
    if (const sb::UiDrawList* list = InternalsOf(world).services().uiDrawList()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const sb::UiDrawCommand& d = (*list)[i];
            if (d.kind != sb::UiDrawCommand::Kind::Text || d.text.empty() || d.color.a <= 0) continue;
            out += std::string(first ? "" : ",") + "{\"text\":" + JsonString(d.text) + ",\"rect\":" + RectJson(d.rect) +
                   "}";
            first = false;
        }
    }
    out += "],\"banner\":";
    const sb::UiRect* banner = sb::SystemOverlay::Of(world).FindControl("AdBanner");
    out += banner ? RectJson(*banner) : "null";
    return out + "}";
}

}  // namespace

// For the page: the back gesture, the frame figures, the layout on show and the stored preferences.
extern "C" {
EMSCRIPTEN_KEEPALIVE void sb_web_back() {
    if (g_host) g_host->PressBack();
}
EMSCRIPTEN_KEEPALIVE const char* sb_web_stats() {
    g_text = g_host ? g_host->StatsJson() : "{}";
    return g_text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* sb_web_layout() {
    g_text = g_session ? LayoutJson(g_session->world()) : "{}";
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
