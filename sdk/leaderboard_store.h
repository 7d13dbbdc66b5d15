// The simulated game-services client's leaderboards, kept in an SQLite database. A board keeps
// each player's best score with its date, as a high-score leaderboard does. Every write is one
// transaction of prepared statements, so a kill in the middle of one leaves the scores of the
// writes before it and nothing half-written. No call waits for a lock another program holds on
// the database: it fails at once with busy() set, and the caller tries again later.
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

    // Opens (creating when absent) the database at `path` (":memory:" for one in memory). A file
    // there that is not a leaderboard database (damaged, another program's, a folder, a link) is
    // set aside as "<path>.corrupt-N", once, with one warning, and a new board starts. False, with
    // the reason in `error`, when it cannot be opened; busy() then says whether only a lock held
    // by another program stood in the way.
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const { return db_ != nullptr; }
    void Close();

    // Reports scores in one transaction: each replaces its player's best when it beats it (or is
    // the player's first). False when the write failed (nothing of it is stored then).
    bool Report(std::string_view leaderboard, const std::vector<LeaderboardEntry>& scores);
    bool Report(std::string_view leaderboard, std::string_view player, int64_t score, int64_t at) {
        return Report(leaderboard, {LeaderboardEntry{std::string(player), score, at}});
    }
    // Whether the last failed call failed only because another program holds a lock.
    bool busy() const { return busy_; }
    // How long a call may wait for such a lock (0, the default: not at all).
    void SetBusyTimeout(int milliseconds);
    // The number of players on a leaderboard (reads the whole board).
    int Count(std::string_view leaderboard) const;
    // Whether a leaderboard has any score (as cheap on a board of millions as on a new one).
    bool HasScores(std::string_view leaderboard) const;
    // The best `limit` scores of a leaderboard, highest first (earlier first among equals).
    std::vector<LeaderboardEntry> Top(std::string_view leaderboard, int limit) const;
    // The highest score of `player` on the leaderboard, or -1 when it has none.
    int64_t Best(std::string_view leaderboard, std::string_view player) const;

    // The leaderboard written to last, or empty.
    std::string LatestBoard() const;

    // Runs inside each write's transaction, just before it commits (tests stop a process there).
    InplaceFunction<void()> beforeCommit;

private:
    enum class Attempt { Ok, Busy, Damaged, Failed };
    Attempt TryOpen(const std::string& path, std::string& error);
    Attempt Classify() const;
    bool Exec(const char* sql);
    bool Failed() const;  // notes whether the last error was a lock; true
    mutable bool busy_ = false;
    bool setAside_ = false;  // a damaged file was set aside already
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* top_ = nullptr;
    sqlite3_stmt* best_ = nullptr;
    sqlite3_stmt* latest_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    sqlite3_stmt* any_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace sb::sdk
