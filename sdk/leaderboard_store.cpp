/*
 * Stores scores in SQLite and keeps a player's best on a board by deleting the old row before
 * adding a better one. Open prepares the statements once and the other methods reuse them, with
 * Reset putting each back after use. A list passed to Report is one transaction, so either all its
 * improvements are stored or none. With no open database, reads give an empty result, 0 or -1, and
 * Report returns false.
 */
#include "sdk/leaderboard_store.h"

#include <sqlite3.h>

#include "engine/saved_data.h"
#include "platform/engine.h"

namespace sb::sdk {

namespace {

// Resets a statement after use, whatever happened, so it can be bound again.
struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

void BindText(sqlite3_stmt* s, int i, std::string_view v) {
    // The length is passed because a string_view need not end in a zero byte, and SQLITE_TRANSIENT
    // makes SQLite copy the text, so the caller's buffer need not last until the step.
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

}  // namespace

LeaderboardStore::~LeaderboardStore() { Close(); }

void LeaderboardStore::Close() {
    for (sqlite3_stmt** s : {&insert_, &top_, &best_, &latest_, &remove_, &count_, &begin_, &commit_, &rollback_}) {
        // Statements go before the connection, since sqlite3_close refuses while any is
        // unfinalized. Finalizing null does nothing, so this also works after an Open that failed
        // halfway.
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool LeaderboardStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool LeaderboardStore::Open(const std::string& path, std::string& error) {
    Close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message and has to be
        // closed, so the text is copied first. A null handle means SQLite could not allocate one.
        error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, 200);
    // A write-ahead log: a write is there whole or not at all after a crash of the program, and
    // a commit waits for no disk flush (a flush of a rollback journal costs tens of milliseconds,
    // a visible hitch on the main thread at every end of a run); a power cut may lose only the
    // last writes, never the database. Where the log cannot be used (no shared memory), SQLite
    // keeps its rollback journal.
    const bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
                    Exec(
                        "CREATE TABLE IF NOT EXISTS scores ("
                        " id INTEGER PRIMARY KEY,"
                        " leaderboard TEXT NOT NULL,"
                        " player TEXT NOT NULL,"
                        " score INTEGER NOT NULL,"
                        " at INTEGER NOT NULL)") &&
                    Exec("CREATE INDEX IF NOT EXISTS scores_by_board ON scores (leaderboard, score DESC, at)");
    auto prepare = [this](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v2(db_, sql, -1, out, nullptr) == SQLITE_OK;
    };
    if (!ok || !prepare("INSERT INTO scores (leaderboard, player, score, at) VALUES (?1, ?2, ?3, ?4)", &insert_) ||
        !prepare("SELECT player, score, at FROM scores WHERE leaderboard = ?1 ORDER BY score DESC, at ASC, id ASC "
                 "LIMIT ?2",
                 &top_) ||
        !prepare("SELECT MAX(score) FROM scores WHERE leaderboard = ?1 AND player = ?2", &best_) ||
        !prepare("SELECT leaderboard FROM scores ORDER BY id DESC LIMIT 1", &latest_) ||
        !prepare("DELETE FROM scores WHERE leaderboard = ?1 AND player = ?2", &remove_) ||
        !prepare("SELECT COUNT(DISTINCT player) FROM scores WHERE leaderboard = ?1", &count_) ||
        !prepare("BEGIN IMMEDIATE", &begin_) || !prepare("COMMIT", &commit_) || !prepare("ROLLBACK", &rollback_)) {
        error = sqlite3_errmsg(db_);
        Close();
        return false;
    }
    return true;
}

bool LeaderboardStore::Report(std::string_view leaderboard, const std::vector<LeaderboardEntry>& scores) {
    if (!db_) return false;
    {
        // BEGIN IMMEDIATE takes the write lock now, so no other connection can change a best
        // between the read and the write below. If it fails, no transaction is open and there is
        // nothing to roll back.
        Reset r{begin_};
        if (sqlite3_step(begin_) != SQLITE_DONE) return false;
    }
    bool ok = true;
    for (const LeaderboardEntry& e : scores) {
        // Best gives -1 for a new player, so a first score of 0 is stored. With a best of 40, a
        // report of 40 is skipped and the old date stays, which still counts as success; 55
        // replaces the row.
        const int64_t best = Best(leaderboard, e.player);
        if (best >= e.score) continue;  // not better than the player's best: nothing changes
        {
            Reset r{remove_};
            BindText(remove_, 1, leaderboard);
            BindText(remove_, 2, e.player);
            ok = sqlite3_step(remove_) == SQLITE_DONE;
        }
        if (ok) {
            Reset r{insert_};
            BindText(insert_, 1, leaderboard);
            BindText(insert_, 2, e.player);
            sqlite3_bind_int64(insert_, 3, e.score);
            sqlite3_bind_int64(insert_, 4, e.at);
            ok = sqlite3_step(insert_) == SQLITE_DONE;
        }
        if (!ok) break;
    }
    if (ok && beforeCommit) beforeCommit();
    if (ok) {
        Reset r{commit_};
        ok = sqlite3_step(commit_) == SQLITE_DONE;
        if (ok) NotifySavedData();
    }
    if (!ok) {
        // The message is read before the rollback, which would replace it. Rolling back also
        // restores a row that was deleted when the insert after it failed.
        Log::Warning(std::string("Leaderboard: a score was not stored: ") + sqlite3_errmsg(db_));
        Reset r{rollback_};
        sqlite3_step(rollback_);
    }
    return ok;
}

int LeaderboardStore::Count(std::string_view leaderboard) const {
    if (!db_) return 0;
    Reset r{count_};
    BindText(count_, 1, leaderboard);
    return sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int(count_, 0) : 0;
}

std::vector<LeaderboardEntry> LeaderboardStore::Top(std::string_view leaderboard, int limit) const {
    std::vector<LeaderboardEntry> out;
    if (!db_) return out;
    Reset r{top_};
    BindText(top_, 1, leaderboard);
    sqlite3_bind_int(top_, 2, limit);
    while (sqlite3_step(top_) == SQLITE_ROW) {
        LeaderboardEntry e;
        if (const unsigned char* p = sqlite3_column_text(top_, 0)) e.player = reinterpret_cast<const char*>(p);
        e.score = sqlite3_column_int64(top_, 1);
        e.at = sqlite3_column_int64(top_, 2);
        out.push_back(std::move(e));
    }
    return out;
}

int64_t LeaderboardStore::Best(std::string_view leaderboard, std::string_view player) const {
    if (!db_) return -1;
    Reset r{best_};
    BindText(best_, 1, leaderboard);
    BindText(best_, 2, player);
    // MAX over no rows still returns one row, holding NULL; read as an integer it would be 0 and
    // look like a real score.
    if (sqlite3_step(best_) != SQLITE_ROW || sqlite3_column_type(best_, 0) == SQLITE_NULL) return -1;
    return sqlite3_column_int64(best_, 0);
}

std::string LeaderboardStore::LatestBoard() const {
    if (!db_) return {};
    // The newest row has the highest id, and an improved score is inserted anew, so this finds the
    // board where a score was last stored.
    Reset r{latest_};
    if (sqlite3_step(latest_) != SQLITE_ROW) return {};
    const unsigned char* p = sqlite3_column_text(latest_, 0);
    return p ? reinterpret_cast<const char*>(p) : "";
}

}  // namespace sb::sdk
