// The game-services client at start-up (sign-in), score reports and the leaderboard screen.
// Names fixed by the game's design (keep them letter for letter): GooglePlayerServiceMgr, SignIn,
// AddScoreToLeaderboard, ShowLeaderboardsUI.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine.h"

class GooglePlayerServiceMgr : public sb::Component {
public:
    void SignIn();
    // Reports `score` to the leaderboard; the outcome is not awaited and not used.
    static void AddScoreToLeaderboard(std::string_view leaderboardId, int64_t score);
    void ShowLeaderboardsUI();

protected:
    void OnFirstActive() override;
};
