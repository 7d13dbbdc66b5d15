#include "sdk/leaderboard_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/data_file.h"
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

// The names SQLite keeps beside a database: its write-ahead log, the log's shared index, and the
// rollback journal where no log can be used.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr int kMaxAsideFiles = 1000;

bool IsLink(const struct stat& st) { return S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1); }

// SQLite creates its companion files without following links and refuses a link it finds there,
// which turns the board off. A symbolic link, FIFO or device at such a name is not ours: it is
// removed and SQLite makes the file anew. A hard link to a log or journal holds our own commits:
// they are copied to a fresh file that replaces the link, so the other name is never written to.
void ClearCompanions(const std::string& path) {
    for (const char* suffix : kCompanions) {
        const std::string name = path + suffix;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (S_ISREG(st.st_mode) && st.st_nlink == 1) continue;
        std::string bytes;
        if (S_ISREG(st.st_mode) && ReadRegularFile(name, 64u << 20, bytes) == ReadOutcome::Ok &&
            ReplaceFile(name, bytes.data(), bytes.size(), true))
            continue;
        ::unlink(name.c_str());
    }
}

}  // namespace

LeaderboardStore::~LeaderboardStore() { Close(); }

void LeaderboardStore::Close() {
    for (sqlite3_stmt** s :
         {&insert_, &top_, &best_, &latest_, &remove_, &count_, &any_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void LeaderboardStore::SetBusyTimeout(int milliseconds) {
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

bool LeaderboardStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool LeaderboardStore::Failed() const {
    const int code = db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_ERROR;
    busy_ = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    return true;
}

LeaderboardStore::Attempt LeaderboardStore::Classify() const {
    switch (db_ ? sqlite3_errcode(db_) & 0xff : SQLITE_NOMEM) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Attempt::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_ERROR:  // a table or index of another shape than ours
        case SQLITE_SCHEMA:
            return Attempt::Damaged;
        default:
            return Attempt::Failed;
    }
}

bool LeaderboardStore::Open(const std::string& path, std::string& error) {
    busy_ = false;
    Attempt a = TryOpen(path, error);
    if (a == Attempt::Damaged && path != ":memory:" && !setAside_) {
        setAside_ = true;
        std::string aside;
        for (int n = 1; n <= kMaxAsideFiles && aside.empty(); ++n) {
            const std::string candidate = path + ".corrupt-" + std::to_string(n);
            struct stat st {};
            if (::lstat(candidate.c_str(), &st) == 0 || errno != ENOENT) continue;
            if (::rename(path.c_str(), candidate.c_str()) != 0) break;
            aside = candidate;
            // The log and journal belong to the file set aside; the log's index is rebuilt.
            for (const char* suffix : {"-wal", "-journal"}) ::rename((path + suffix).c_str(), (aside + suffix).c_str());
            ::unlink((path + "-shm").c_str());
        }
        if (!aside.empty()) {
            Log::Warning("Leaderboard: " + path + " is not a leaderboard database (" + error + "); it was kept as " +
                         aside + " and a new board starts");
            a = TryOpen(path, error);
        }
    }
    busy_ = a == Attempt::Busy;
    return a == Attempt::Ok;
}

LeaderboardStore::Attempt LeaderboardStore::TryOpen(const std::string& path, std::string& error) {
    Close();
    if (path != ":memory:") {
        // Only the last part of the path is not followed: the data folder itself may be reached
        // through a link. What sits at the name and is not a file of our own is set aside.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && (IsLink(st) || !S_ISREG(st.st_mode))) {
            error = S_ISDIR(st.st_mode) ? "a folder" : IsLink(st) ? "a link" : "not a regular file";
            return Attempt::Damaged;
        }
        ClearCompanions(path);
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        const Attempt a = Classify();
        Close();
        return a == Attempt::Busy ? a : Attempt::Failed;
    }
    // No call waits for another program's lock (the main thread calls in); the caller retries.
    sqlite3_busy_timeout(db_, 0);
    auto fail = [&] {
        error = sqlite3_errmsg(db_);
        const Attempt a = Classify();
        Close();
        return a;
    };
    // A database of another program: tables of its own and none of ours.
    sqlite3_stmt* tables = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT COUNT(*), COUNT(*) FILTER (WHERE name = 'scores') FROM sqlite_master "
                           "WHERE type = 'table'",
                           -1, &tables, nullptr) != SQLITE_OK)
        return fail();
    const bool stepped = sqlite3_step(tables) == SQLITE_ROW;
    const bool foreign = stepped && sqlite3_column_int(tables, 0) > 0 && sqlite3_column_int(tables, 1) == 0;
    sqlite3_finalize(tables);
    if (!stepped) return fail();
    if (foreign) {
        error = "it holds other tables";
        Close();
        return Attempt::Damaged;
    }
    // A write-ahead log: a write is there whole or not at all after a crash of the program, and
    // a commit waits for no disk flush (a flush of a rollback journal costs tens of milliseconds,
    // a visible hitch on the main thread at every end of a run); a power cut may lose only the
    // last writes, never the database. Where the log cannot be used (no shared memory), SQLite
    // keeps its rollback journal. The second index finds a player's best on a board at any size.
    const bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
                    Exec(
                        "CREATE TABLE IF NOT EXISTS scores ("
                        " id INTEGER PRIMARY KEY,"
                        " leaderboard TEXT NOT NULL,"
                        " player TEXT NOT NULL,"
                        " score INTEGER NOT NULL,"
                        " at INTEGER NOT NULL)") &&
                    Exec("CREATE INDEX IF NOT EXISTS scores_by_board ON scores (leaderboard, score DESC, at)") &&
                    Exec("CREATE INDEX IF NOT EXISTS scores_by_player ON scores (leaderboard, player, score)");
    if (!ok) return fail();
    auto prepare = [this](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v2(db_, sql, -1, out, nullptr) == SQLITE_OK;
    };
    if (!prepare("INSERT INTO scores (leaderboard, player, score, at) VALUES (?1, ?2, ?3, ?4)", &insert_) ||
        !prepare("SELECT player, score, at FROM scores WHERE leaderboard = ?1 ORDER BY score DESC, at ASC, id ASC "
                 "LIMIT ?2",
                 &top_) ||
        !prepare("SELECT MAX(score) FROM scores WHERE leaderboard = ?1 AND player = ?2", &best_) ||
        !prepare("SELECT leaderboard FROM scores ORDER BY id DESC LIMIT 1", &latest_) ||
        !prepare("DELETE FROM scores WHERE leaderboard = ?1 AND player = ?2", &remove_) ||
        !prepare("SELECT COUNT(DISTINCT player) FROM scores WHERE leaderboard = ?1", &count_) ||
        !prepare("SELECT 1 FROM scores WHERE leaderboard = ?1 LIMIT 1", &any_) ||
        !prepare("BEGIN IMMEDIATE", &begin_) || !prepare("COMMIT", &commit_) || !prepare("ROLLBACK", &rollback_))
        return fail();
    return Attempt::Ok;
}

bool LeaderboardStore::Report(std::string_view leaderboard, const std::vector<LeaderboardEntry>& scores) {
    busy_ = false;
    if (!db_) return false;
    {
        Reset r{begin_};
        if (sqlite3_step(begin_) != SQLITE_DONE) return !Failed();
    }
    bool ok = true;
    for (const LeaderboardEntry& e : scores) {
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
        Failed();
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

bool LeaderboardStore::HasScores(std::string_view leaderboard) const {
    if (!db_) return false;
    Reset r{any_};
    BindText(any_, 1, leaderboard);
    const int rc = sqlite3_step(any_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Failed();
    return rc == SQLITE_ROW;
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
