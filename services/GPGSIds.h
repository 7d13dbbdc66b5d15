// Identifiers of the game-services client's leaderboards.
// Names fixed by the game's design (keep them letter for letter): GPGSIds, leaderboard_high_score.
#pragma once

struct GPGSIds {
    static constexpr const char* leaderboard_high_score = "Kq7TzX2mWbR9pLc4Vd";
};
