/*
 * Start-up initializes and activates the client before it asks for the sign-in. Score reports and
 * the leaderboard screen go through the social platform; empty callbacks drop the outcomes of
 * sign-in and reports.
 */
#include "services/GooglePlayerServiceMgr.h"

#include "platform/game_services.h"
#include "platform/trace.h"

void GooglePlayerServiceMgr::OnFirstActive() {
    sb::gameServices().Initialize();
    sb::gameServices().Activate();
    SignIn();
}

void GooglePlayerServiceMgr::SignIn() {
    sb::socialPlatform().Authenticate([](bool) {});
}

void GooglePlayerServiceMgr::AddScoreToLeaderboard(std::string_view leaderboardId, int64_t score) {
    if (sb::Tracing()) sb::Trace("score.submitted", {{"leaderboard", leaderboardId}, {"score", score}});
    sb::socialPlatform().ReportScore(score, leaderboardId, [](bool) {});
}

void GooglePlayerServiceMgr::ShowLeaderboardsUI() { sb::socialPlatform().ShowLeaderboardUI(); }
