// Identifiers of the game-services client's leaderboards.
#pragma once

struct GPGSIds {
    static constexpr const char* leaderboard_high_score = "Kq7TzX2mWbR9pLc4Vd";
};
