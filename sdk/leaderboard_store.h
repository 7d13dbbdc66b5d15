// The simulated game-services client's leaderboards, kept in an SQLite database. A board keeps
// each player's best score with its date, as a high-score leaderboard does. Every write is one
// transaction of prepared statements, so a kill in the middle of one leaves the scores of the
// writes before it and nothing half-written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/function.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sb::sdk {

struct LeaderboardEntry {
    std::string player;
    int64_t score = 0;
    int64_t at = 0;  // seconds since the Unix epoch (UTC)
};

class LeaderboardStore {
public:
    LeaderboardStore() = default;
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // Opens (creating when absent) the database at `path` (":memory:" for one in memory). False,
    // with the reason in `error`, when it cannot be opened or is not a leaderboard database.
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const { return db_ != nullptr; }
    void Close();

    // Reports scores in one transaction: each replaces its player's best when it beats it (or is
    // the player's first). False when the write failed (nothing of it is stored then).
    bool Report(std::string_view leaderboard, const std::vector<LeaderboardEntry>& scores);
    bool Report(std::string_view leaderboard, std::string_view player, int64_t score, int64_t at) {
        return Report(leaderboard, {LeaderboardEntry{std::string(player), score, at}});
    }
    // The number of players on a leaderboard.
    int Count(std::string_view leaderboard) const;
    // The best `limit` scores of a leaderboard, highest first (earlier first among equals).
    std::vector<LeaderboardEntry> Top(std::string_view leaderboard, int limit) const;
    // The highest score of `player` on the leaderboard, or -1 when it has none.
    int64_t Best(std::string_view leaderboard, std::string_view player) const;

    // The leaderboard written to last, or empty.
    std::string LatestBoard() const;

    // Runs inside each write's transaction, just before it commits (tests stop a process there).
    InplaceFunction<void()> beforeCommit;

private:
    bool Exec(const char* sql);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* top_ = nullptr;
    sqlite3_stmt* best_ = nullptr;
    sqlite3_stmt* latest_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace sb::sdk
