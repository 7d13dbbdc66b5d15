// The leaderboard's data in Redis. Every key is built here, from text that the API has already
// checked (ids and board names of a fixed alphabet), and each board's keys share one hash tag so a
// board's operations run on one node:
//   p:{<player>}            hash: n name, h SHA-256 of the token, c created (unix seconds)
//   r:{<run>}               hash: p player, b board, s score, f frames, t time, rec the record
//   {b:<board>}:a / :am     all-time sorted set (best score per player, ZADD GT) / its entries' run|time
//   {b:<board>}:d:<day> / :dm:<day>   the same for one UTC day, expiring the day after
//   {b:<board>}:n           hash: the display names of the players on the board
//   f:{<fingerprint>}       "player|run": who first submitted this play (see Verdict::fingerprints)
//   q:{<subject>}:<kind>:<window>     rate-limit counters
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/redis.h"

namespace sb::server {

enum class Period { kAll, kToday };

struct PlayerRow {
    std::string id, name, tokenHash;
    long long created = 0;
};

struct RunRow {
    std::string id, player, board;
    long long score = 0, frames = 0, time = 0;
};

struct Entry {
    long long rank = 0;  // 1 = first
    std::string id, name;
    long long score = 0;
    std::string run;
    long long date = 0;  // unix seconds of the run that set the score
};

struct BoardUpdate {
    bool newBest = false;     // the all-time best changed
    std::string previousRun;  // the run it replaced, if any
    long long best = 0, rank = 0, todayBest = 0, todayRank = 0;
};

// What storing a verified run in one step found or did.
struct StoreOutcome {
    enum Kind {
        kTaken,    // one of its plays is another player's: nothing written
        kEarlier,  // the play was submitted before by this player as `earlierRun`: nothing written
        kExists,   // these bytes are stored already, as `existing`: nothing written
        kStored,   // stored and on the boards (`board`); `kept` for good as the player's best
    };
    Kind kind = kTaken;
    RunRow existing;
    std::string earlierRun;
    bool kept = false;
    BoardUpdate board;
};

struct Neighbourhood {
    std::vector<Entry> entries;
    std::optional<Entry> me;
};

// The UTC day of a unix time as YYYYMMDD.
std::string DayOf(long long unixSeconds);

class Store {
public:
    explicit Store(RedisClient& redis) : redis_(redis) {}

    // False when the id is taken (nothing written).
    asio::awaitable<bool> CreatePlayer(const PlayerRow& p);
    asio::awaitable<std::optional<PlayerRow>> GetPlayer(const std::string& id);
    asio::awaitable<void> SetName(const std::string& id, const std::string& name,
                                  const std::vector<std::string>& boards);

    asio::awaitable<std::optional<RunRow>> GetRun(const std::string& id);
    // Stores a verified run that expires in `ttlSeconds` (0: kept for good); returns the run already
    // stored under the id instead when there is one (nothing written then).
    asio::awaitable<std::optional<RunRow>> PutRun(const RunRow& run, const std::string& record, long long ttlSeconds);
    // Makes a run found already stored durable before it is acknowledged again: a write on its key,
    // flushed and (in a cluster) acknowledged by the replicas, which then hold everything written
    // before it there, the run included. False when the run is gone.
    asio::awaitable<bool> ConfirmRun(const RunRow& run);
    // The run's record bytes, or nothing.
    asio::awaitable<std::optional<std::string>> RunRecord(const std::string& id);
    // Keeps the run for good, or lets it expire in `ttlSeconds`.
    asio::awaitable<void> KeepRun(const std::string& id, bool forever, long long ttlSeconds);

    // Raises the player's best on the board's all-time and today's sets (never lowers it).
    asio::awaitable<BoardUpdate> UpdateBoards(const std::string& board, const std::string& player,
                                              const std::string& name, long long score, const std::string& run,
                                              long long now);

    // Where every key is on one node (no cluster): the play's fingerprints checked and claimed, the
    // run stored and the boards raised in one durable step, one flush; see StoreOutcome.
    bool OneStep() const { return !redis_.Cluster(); }
    asio::awaitable<StoreOutcome> StoreRun(const RunRow& run, const std::string& record, const std::string& name,
                                           const std::vector<std::string>& prints, long long ttlIfNotBest);

    asio::awaitable<std::vector<Entry>> Top(const std::string& board, Period period, long long n, long long now);
    asio::awaitable<Neighbourhood> Around(const std::string& board, Period period, const std::string& player,
                                          long long k, long long now);
    asio::awaitable<std::optional<Entry>> PlayerEntry(const std::string& board, Period period,
                                                      const std::string& player, long long now);

    // Who holds each play fingerprint, as "player|run" ("" when nobody).
    asio::awaitable<std::vector<std::string>> FingerprintOwners(const std::vector<std::string>& prints);
    // Gives the fingerprints nobody holds yet to the player's run.
    asio::awaitable<void> ClaimFingerprints(const std::vector<std::string>& prints, const std::string& player,
                                            const std::string& run);

    // Adds one to the counter of `subject`'s `kind` in the current window of `windowSeconds` and
    // returns its new value.
    asio::awaitable<long long> Count(const std::string& subject, const std::string& kind, long long windowSeconds,
                                     long long now);

private:
    asio::awaitable<Reply> Eval(const std::string& script, const std::string& sha, std::vector<std::string> keys,
                                std::vector<std::string> args, bool durable);
    RedisClient& redis_;
};

}  // namespace sb::server
