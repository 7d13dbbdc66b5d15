/*
 * Builds a scene with five buttons that drive the ad manager and the game services, and registers
 * it under a scene name. BuildScene creates the two service components and the status text before
 * the buttons, because the click handlers keep plain pointers to all three. The buttons come from
 * one table and share one handler body, which picks its action by the entry's name. Rewards,
 * refusals and submitted scores are reported in the status text.
 */
#include "demos/services_demo.h"

#include <string>

#include "content/screens_ui.h"
#include "platform/ads.h"
#include "services/GAdManager.h"
#include "services/GBackgroundCamera.h"
#include "services/GPGSIds.h"
#include "services/GooglePlayerServiceMgr.h"

namespace sb::demos {

namespace {

namespace ui = content::screens;
using Kind = GButton::eTransition;

void BuildScene(World& w) {
    GameObject& bgGo = w.CreateObject("BackgroundCamera");
    Camera& cam = bgGo.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = Color{0.16f, 0.3f, 0.48f, 1};
    cam.depth = -1;
    // With an empty culling mask this camera draws no objects and only fills the background with
    // its solid colour.
    cam.cullingMask = 0;
    bgGo.AddComponent<GBackgroundCamera>();

    GAdManager& ads = w.CreateObject("GAdManager").AddComponent<GAdManager>();
    ads.m_Banner = "demo-banner";
    ads.m_Interstitial = "demo-interstitial";
    ads.m_Video = "demo-rewarded";
    ads.m_ShowInterstitialAfterPlayerDie = -1;  // every request shows one, whatever the dead count
    ads.m_ShowInterstitialEveryPlayerDie = 1;
    GooglePlayerServiceMgr& games = w.CreateObject("GooglePlayerServiceMgr").AddComponent<GooglePlayerServiceMgr>();

    GameObject& root = w.CreateObject("Canvas");
    ui::AddCanvas(root);
    Transform& c = root.transform();
    GameObject& head = w.CreateObject("Title", &c);
    ui::Place(head, {0, 1}, {1, 1}, {0, -200}, {0, 160});
    ui::Label(w, head.transform(), "Text", "SERVICES", 110, ui::Colors::kPaleInk, UiFont::Display);
    GameObject& statusGo = w.CreateObject("Status", &c);
    ui::Place(statusGo, {0, 1}, {1, 1}, {0, -330}, {0, 80});
    Text& status =
        ui::Label(w, statusGo.transform(), "Text", "simulated ads and game services", 42, Color{1, 1, 1, 0.75f});
    // The handlers below outlive this function, so they copy these pointers instead of capturing
    // the local references. The objects must exist for as long as the buttons can be clicked.
    Text* st = &status;
    GAdManager* am = &ads;
    GooglePlayerServiceMgr* gm = &games;
    struct Entry {
        const char* name;
        const char* label;
        Color color;
    };
    const Entry entries[] = {{"ShowBanner", "Banner", ui::Colors::kAccent},
                             {"ShowInterstitial", "Interstitial", ui::Colors::kCool},
                             {"ShowVideo", "Rewarded video", Color{0.45f, 0.75f, 0.42f, 1}},
                             {"SubmitScore", "Submit a score", Color{0.62f, 0.45f, 0.85f, 1}},
                             {"ShowLeaderboard", "Leaderboard", Color{0.95f, 0.45f, 0.4f, 1}}};
    // The column runs downwards in steps of 170: 420, 250, 80, -90, -260. With a button height of
    // 140 that leaves a gap of 30.
    float y = 420;
    for (const Entry& e : entries) {
        GButton& b = ui::Button(w, c,
                                {.name = e.name,
                                 .label = e.label,
                                 .position = {0, y},
                                 .size = {680, 140},
                                 .color = e.color,
                                 .transition = Kind::Tween,
                                 .look = ui::ButtonLook::Plain});
        const std::string_view name = e.name;  // a literal: lives as long as the program
        b.m_OnClick.Add([am, gm, st, name] {
            if (name == "ShowBanner") {
                am->ShowBanner();
            } else if (name == "ShowInterstitial") {
                am->ShowInterstitial();
            } else if (name == "ShowVideo") {
                // Asked first so that a click without a loaded video is answered in the status
                // text; the early return then requests no video.
                if (!am->IsVideoReady()) {
                    st->SetText("no video loaded yet");
                    return;
                }
                am->ShowVideo(
                    [st](const std::string& type, int amount) {
                        st->SetText("reward earned: " + std::to_string(amount) + " " + type);
                    },
                    [st] { st->SetText("no reward"); });
            } else if (name == "SubmitScore") {
                const int score = st->world().random().Range(1, 200);
                GooglePlayerServiceMgr::AddScoreToLeaderboard(GPGSIds::leaderboard_high_score, score);
                st->SetText("submitted " + std::to_string(score));
            } else {
                // This branch takes every name not tested above, which in this table is only
                // ShowLeaderboard. A new entry needs its own branch, or it opens the leaderboard
                // too.
                gm->ShowLeaderboardsUI();
            }
        });
        y -= 170;
    }
}

}  // namespace

void RegisterServicesDemo(World& world) {
    world.RegisterScene("services", [](World& w, Scene&) { BuildScene(w); });
}

}  // namespace sb::demos
