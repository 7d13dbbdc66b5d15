/*
 * Keeps players, runs, boards, fingerprints and counters in Redis, and turns the replies into rows
 * and entries. Changes that must check and write in one step are Lua scripts sent through Eval;
 * simpler reads and writes go straight to the client. A run reaches the boards either in one
 * script with StoreRun, or through separate calls such as PutRun, ClaimFingerprints and
 * UpdateBoards, which do not need its keys on one node. Both ways share the Lua board function and
 * the same "|"-joined texts, so either one can read what the other stored. Ranks count from 0 in
 * Redis and from 1 in the results.
 */
#include "server/store.h"

#include <charconv>
#include <ctime>

#include "server/crypto.h"

namespace sb::server {

namespace {

// Seconds in a UTC day. Unix time has no leap seconds, so time / kDay changes exactly at UTC
// midnight, in step with the date from DayOf.
constexpr long long kDay = 86400;

// Reads a number from an integer or text reply. Nil, errors and text that is no number give 0, so
// a caller that must tell "absent" from 0 has to test the reply first.
long long ToInt(const redisReply* r) {
    if (!r) return 0;
    if (r->type == REDIS_REPLY_INTEGER) return r->integer;
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) {
        long long v = 0;
        double d = 0;
        auto [p, ec] = std::from_chars(r->str, r->str + r->len, v);
        // The whole text must be consumed: on "1e+06" the integer parse succeeds with 1 and stops
        // at the "e", and only this end check sends it on to the floating-point parse, which gives
        // 1000000.
        if (ec == std::errc() && p == r->str + r->len) return v;
        // Sorted-set scores come back as floating-point text ("1e+06" past a million).
        auto [q, ec2] = std::from_chars(r->str, r->str + r->len, d);
        if (ec2 == std::errc()) return static_cast<long long>(d);
    }
    return 0;
}

// Redis Cluster hashes only the part inside the braces, so keys that start with this tag share a
// slot and one script may touch them together.
std::string BoardTag(const std::string& board) { return "{b:" + board + "}"; }

struct PeriodKeys {
    std::string set, meta, names;
};

// Names the three keys of one board and period. The names hash is shared by both periods, so one
// rename serves them both. Board "x" at time 0 gives "{b:x}:d:19700101" for today's set and
// "{b:x}:a" for the all-time one.
PeriodKeys KeysOf(const std::string& board, Period period, long long now) {
    const std::string tag = BoardTag(board);
    if (period == Period::kAll) return {tag + ":a", tag + ":am", tag + ":n"};
    const std::string day = DayOf(now);
    return {tag + ":d:" + day, tag + ":dm:" + day, tag + ":n"};
}

// "run|time" as stored in a board's meta hash.
void SplitMeta(const std::string& meta, Entry& e) {
    // Without a bar, find gives npos and substr takes the whole text as the run, while the date
    // stays 0. "r7|200000" gives run "r7" and date 200000.
    const auto bar = meta.find('|');
    e.run = meta.substr(0, bar);
    if (bar != std::string::npos) {
        long long t = 0;
        std::from_chars(meta.data() + bar + 1, meta.data() + meta.size(), t);
        e.date = t;
    }
}

// Raises a player's best on a board's all-time and today's sets (ZADD GT: never lowers it), with
// the entry's run|time and the player's name; answers {changed, previous run|time, all-time best,
// rank, today's best, rank}.
const std::string kBoardFunction = R"lua(
local function board(all, allMeta, today, todayMeta, names, player, score, meta, name, expireAt)
  local changed = redis.call('ZADD', all, 'GT', 'CH', score, player)
  local previous = false
  if changed == 1 then
    previous = redis.call('HGET', allMeta, player)
    redis.call('HSET', allMeta, player, meta)
  end
  if redis.call('ZADD', today, 'GT', 'CH', score, player) == 1 then
    redis.call('HSET', todayMeta, player, meta)
  end
  redis.call('EXPIREAT', today, expireAt)
  redis.call('EXPIREAT', todayMeta, expireAt)
  redis.call('HSET', names, player, name)
  return {changed, previous or '', redis.call('ZSCORE', all, player), redis.call('ZREVRANK', all, player),
          redis.call('ZSCORE', today, player), redis.call('ZREVRANK', today, player)}
end
)lua";

// Wraps the shared board function for UpdateBoards. KEYS are the all-time set and meta, today's
// set and meta, then the names; ARGV are player, score, meta, name and expireAt.
const std::string kSubmitScript = kBoardFunction + R"lua(
return board(KEYS[1], KEYS[2], KEYS[3], KEYS[4], KEYS[5], ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5])
)lua";

// A verified run stored whole in one step, where every key is on one node: the play's fingerprints
// checked and claimed, the run kept (for good when it beats the player's best, else for a while),
// the boards raised. KEYS: run, the five board keys, then the fingerprints. ARGV: player, board,
// score, frames, time, record, the time to keep a run that is not the best, run id, name,
// expireAt. Answers {"taken"}, {"earlier", owner}, {"exists", p, b, s, f, t} (nothing written)
// or {"stored", kept, board's answer...}.
const std::string kStoreRunScript = kBoardFunction + R"lua(
local last = false
for i = 7, #KEYS do
  local owner = redis.call('GET', KEYS[i])
  if owner and string.sub(owner, 1, (string.find(owner, '|', 1, true) or 0) - 1) ~= ARGV[1] then
    return {'taken'}
  end
  last = owner
end
if last then return {'earlier', last} end
if redis.call('EXISTS', KEYS[1]) == 1 then
  local r = redis.call('HMGET', KEYS[1], 'p', 'b', 's', 'f', 't')
  return {'exists', r[1], r[2], r[3], r[4], r[5]}
end
local best = redis.call('ZSCORE', KEYS[2], ARGV[1])
local kept = (not best) or tonumber(ARGV[3]) > tonumber(best)
redis.call('HSET', KEYS[1], 'p', ARGV[1], 'b', ARGV[2], 's', ARGV[3], 'f', ARGV[4], 't', ARGV[5], 'rec', ARGV[6])
if not kept then redis.call('EXPIRE', KEYS[1], ARGV[7]) end
for i = 7, #KEYS do redis.call('SET', KEYS[i], ARGV[1] .. '|' .. ARGV[8], 'NX') end
local b = board(KEYS[2], KEYS[3], KEYS[4], KEYS[5], KEYS[6], ARGV[1], ARGV[3], ARGV[8] .. '|' .. ARGV[5], ARGV[9],
                ARGV[10])
return {'stored', kept and 1 or 0, b[1], b[2], b[3], b[4], b[5], b[6]}
)lua";

// With an empty ARGV[3], the first two arguments are absolute positions; otherwise they are how
// many places to show above and below that player. For a player at position 1 with 2 and 2, lo is
// max(0, -1) = 0 and hi is 3. The clamp matters because ZREVRANGE counts negative positions from
// the end. A player who is not on the board gives {-1} with no entries. The starting position
// comes first in the answer so that ranks can be worked out from it.
const std::string kRangeScript = R"lua(
local lo, hi = tonumber(ARGV[1]), tonumber(ARGV[2])
if ARGV[3] ~= '' then
  local r = redis.call('ZREVRANK', KEYS[1], ARGV[3])
  if not r then return {-1} end
  lo = math.max(0, r - lo)
  hi = r + hi
end
local ids = redis.call('ZREVRANGE', KEYS[1], lo, hi, 'WITHSCORES')
local out = {lo}
if #ids == 0 then return out end
local members = {}
for i = 1, #ids, 2 do members[#members + 1] = ids[i] end
local names = redis.call('HMGET', KEYS[3], unpack(members))
local metas = redis.call('HMGET', KEYS[2], unpack(members))
for i = 1, #members do
  out[#out + 1] = members[i]
  out[#out + 1] = ids[2 * i]
  out[#out + 1] = names[i] or ''
  out[#out + 1] = metas[i] or ''
end
return out
)lua";

// The existence check and the write run as one atomic script, so of two writers with the same run
// id only the first stores its fields. The second gets the five stored fields back; an empty
// answer means the run was written.
const std::string kPutRunScript = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then
  return redis.call('HMGET', KEYS[1], 'p', 'b', 's', 'f', 't')
end
redis.call('HSET', KEYS[1], 'p', ARGV[1], 'b', ARGV[2], 's', ARGV[3], 'f', ARGV[4], 't', ARGV[5], 'rec', ARGV[6])
if tonumber(ARGV[7]) > 0 then redis.call('EXPIRE', KEYS[1], ARGV[7]) end
return {}
)lua";

// A write on the run's own key (its owner set again, unchanged), so the replica acknowledgement that
// follows covers the run as it was stored, whichever connection stored it.
const std::string kConfirmRunScript = R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
redis.call('HSET', KEYS[1], 'p', ARGV[1])
return 1
)lua";

// Checking and writing in one script keeps two simultaneous requests for one id from both
// succeeding, or from mixing their fields in one hash.
const std::string kCreatePlayerScript = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'n', ARGV[1], 'h', ARGV[2], 'c', ARGV[3])
return 1
)lua";

// Changes a name only where the player already has one, so a rename never adds names for players
// who are not on that board.
const std::string kRenameOnBoardScript = R"lua(
if redis.call('HEXISTS', KEYS[1], ARGV[1]) == 1 then redis.call('HSET', KEYS[1], ARGV[1], ARGV[2]) end
return 1
)lua";

// Picks the digest by the script's address, not its text: pass the constant itself, since a copy
// would match none of the tests and get the rename script's digest. A new script needs its own
// digest and its own test here. The digests are computed once, on the first call.
const std::string& ShaOf(const std::string& script) {
    static const std::string submit = Sha1Hex(kSubmitScript), range = Sha1Hex(kRangeScript),
                             put = Sha1Hex(kPutRunScript), create = Sha1Hex(kCreatePlayerScript),
                             rename = Sha1Hex(kRenameOnBoardScript), confirm = Sha1Hex(kConfirmRunScript),
                             storeRun = Sha1Hex(kStoreRunScript);
    if (&script == &kSubmitScript) return submit;
    if (&script == &kRangeScript) return range;
    if (&script == &kPutRunScript) return put;
    if (&script == &kCreatePlayerScript) return create;
    if (&script == &kConfirmRunScript) return confirm;
    if (&script == &kStoreRunScript) return storeRun;
    return rename;
}

// The entries of a range script's answer: {first position, id, score, name, meta, ...}.
std::vector<Entry> Entries(const redisReply* r) {
    std::vector<Entry> out;
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements == 0) return out;
    const long long first = ToInt(r->element[0]);
    // Takes four elements at a time after the starting position and stops before an incomplete
    // group. An answer holding only the position, such as {-1}, yields no entries.
    for (size_t i = 1; i + 3 < r->elements; i += 4) {
        Entry e;
        // Uses the number of entries collected so far, so it must come before the push: with a
        // starting position of 4, the first entry gets rank 5 and the next 6.
        e.rank = first + static_cast<long long>(out.size()) + 1;
        e.id = ReplyText(r->element[i]);
        e.score = ToInt(r->element[i + 1]);
        e.name = ReplyText(r->element[i + 2]);
        SplitMeta(ReplyText(r->element[i + 3]), e);
        out.push_back(std::move(e));
    }
    return out;
}

// The board function's answer from element `at` of `r` on.
BoardUpdate BoardOf(const redisReply* r, size_t at) {
    // The answer starts at 0 for the submit script and at 2 for the store script, after its
    // "stored" and kept elements. If fewer than six elements remain, the default update is
    // returned.
    BoardUpdate u;
    if (r->type != REDIS_REPLY_ARRAY || r->elements < at + 6) return u;
    u.newBest = ToInt(r->element[at]) == 1;
    const std::string prev = ReplyText(r->element[at + 1]);
    // The script sends an empty text when there was no earlier entry or the best did not change,
    // which leaves previousRun empty. "r3|500" becomes "r3".
    u.previousRun = prev.substr(0, prev.find('|'));
    u.best = ToInt(r->element[at + 2]);
    u.rank = ToInt(r->element[at + 3]) + 1;
    u.todayBest = ToInt(r->element[at + 4]);
    u.todayRank = ToInt(r->element[at + 5]) + 1;
    return u;
}

// Reads five elements from `at` on without checking, so callers must first make sure of the
// reply's type and length. PutRun's answer starts at 0, StoreRun's "exists" answer at 1, after the
// word itself.
RunRow RunOf(const std::string& id, const redisReply* r, size_t at) {
    return RunRow{id,
                  ReplyText(r->element[at]),
                  ReplyText(r->element[at + 1]),
                  ToInt(r->element[at + 2]),
                  ToInt(r->element[at + 3]),
                  ToInt(r->element[at + 4])};
}

}  // namespace

// This text becomes part of the daily keys, so changing its form would cut the code off from the
// daily boards already stored.
std::string DayOf(long long unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

// Sends a script by its digest first and with its full text only when Redis does not know it. The
// first key selects where the command goes, so `keys` must not be empty, and in a cluster the keys
// must share a slot. Error replies are thrown as RedisUnavailable, so callers only interpret
// ordinary answers.
asio::awaitable<Reply> Store::Eval(const std::string& script, const std::string& sha, std::vector<std::string> keys,
                                   std::vector<std::string> args, bool durable) {
    // Copies the keys and arguments instead of moving them, because the same command may have to
    // be built a second time for EVAL.
    auto build = [&](const std::string& verb, const std::string& body) {
        Command c = Cmd(verb, body, std::to_string(keys.size()));
        c.insert(c.end(), keys.begin(), keys.end());
        c.insert(c.end(), args.begin(), args.end());
        return c;
    };
    Reply r = co_await redis_.One(keys.at(0), build("EVALSHA", sha), durable);
    // NOSCRIPT means that nothing was run, so sending again cannot apply a change twice. EVAL also
    // puts the script in the server's cache, so later calls succeed by digest.
    if (IsError(r.get()) && ReplyText(r.get()).rfind("NOSCRIPT", 0) == 0)
        r = co_await redis_.One(keys.at(0), build("EVAL", script), durable);
    if (IsError(r.get())) throw RedisUnavailable("script failed: " + ReplyText(r.get()));
    co_return r;
}

asio::awaitable<bool> Store::CreatePlayer(const PlayerRow& p) {
    Reply r = co_await Eval(kCreatePlayerScript, ShaOf(kCreatePlayerScript), Cmd("p:{" + p.id + "}"),
                            Cmd(p.name, p.tokenHash, std::to_string(p.created)), true);
    co_return ToInt(r.get()) == 1;
}

asio::awaitable<std::optional<PlayerRow>> Store::GetPlayer(const std::string& id) {
    const std::string key = "p:{" + id + "}";
    Reply r = co_await redis_.One(key, Cmd("HMGET", key, "n", "h", "c"));
    // HMGET answers a missing key with nils rather than an error, so the token hash decides
    // whether the player exists. A hash holding only a name therefore counts as no player.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 3 || IsNil(r->element[1])) co_return std::nullopt;
    co_return PlayerRow{id, ReplyText(r->element[0]), ReplyText(r->element[1]), ToInt(r->element[2])};
}

// The player's own hash and the boards have different hash tags, so this is a series of writes,
// not one atomic step. If a board fails, the exception leaves earlier ones renamed; calling again
// with the same arguments finishes the work.
asio::awaitable<void> Store::SetName(const std::string& id, const std::string& name,
                                     const std::vector<std::string>& boards) {
    const std::string key = "p:{" + id + "}";
    Reply r = co_await redis_.One(key, Cmd("HSET", key, "n", name), true);
    if (IsError(r.get())) throw RedisUnavailable(ReplyText(r.get()));
    for (const std::string& b : boards)
        co_await Eval(kRenameOnBoardScript, ShaOf(kRenameOnBoardScript), Cmd(BoardTag(b) + ":n"), Cmd(id, name), true);
}

asio::awaitable<std::optional<RunRow>> Store::GetRun(const std::string& id) {
    const std::string key = "r:{" + id + "}";
    Reply r = co_await redis_.One(key, Cmd("HMGET", key, "p", "b", "s", "f", "t"));
    // A missing run comes back as five nils, so the player field stands for the run's existence.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 5 || IsNil(r->element[0])) co_return std::nullopt;
    co_return RunRow{id,
                     ReplyText(r->element[0]),
                     ReplyText(r->element[1]),
                     ToInt(r->element[2]),
                     ToInt(r->element[3]),
                     ToInt(r->element[4])};
}

asio::awaitable<std::optional<RunRow>> Store::PutRun(const RunRow& run, const std::string& record,
                                                     long long ttlSeconds) {
    Reply r = co_await Eval(kPutRunScript, ShaOf(kPutRunScript), Cmd("r:{" + run.id + "}"),
                            Cmd(run.player, run.board, std::to_string(run.score), std::to_string(run.frames),
                                std::to_string(run.time), record, std::to_string(ttlSeconds)),
                            true);
    // Five elements are the run already stored under this id; the empty array of a fresh write
    // falls through to nullopt.
    if (r->type == REDIS_REPLY_ARRAY && r->elements == 5) co_return RunOf(run.id, r.get(), 0);
    co_return std::nullopt;
}

// The script writes run.player without comparing it, so pass the row as it was read from the
// store. HSET leaves the key's expiry alone, so confirming does not prolong a temporary run.
asio::awaitable<bool> Store::ConfirmRun(const RunRow& run) {
    Reply r =
        co_await Eval(kConfirmRunScript, ShaOf(kConfirmRunScript), Cmd("r:{" + run.id + "}"), Cmd(run.player), true);
    co_return ToInt(r.get()) == 1;
}

asio::awaitable<std::optional<std::string>> Store::RunRecord(const std::string& id) {
    const std::string key = "r:{" + id + "}";
    Reply r = co_await redis_.One(key, Cmd("HGET", key, "rec"));
    if (IsNil(r.get()) || IsError(r.get())) co_return std::nullopt;
    co_return ReplyText(r.get());
}

// Neither command creates a key, so a run that has gone stays gone. Here a ttlSeconds of 0 makes
// Redis delete the run at once, unlike in PutRun, where 0 keeps it for good.
asio::awaitable<void> Store::KeepRun(const std::string& id, bool forever, long long ttlSeconds) {
    const std::string key = "r:{" + id + "}";
    if (forever)
        co_await redis_.One(key, Cmd("PERSIST", key), true);
    else
        co_await redis_.One(key, Cmd("EXPIRE", key, std::to_string(ttlSeconds)), true);
}

asio::awaitable<BoardUpdate> Store::UpdateBoards(const std::string& board, const std::string& player,
                                                 const std::string& name, long long score, const std::string& run,
                                                 long long now) {
    const PeriodKeys all = KeysOf(board, Period::kAll, now), today = KeysOf(board, Period::kToday, now);
    // Today's set lives until the end of tomorrow (UTC): yesterday's board is gone by then.
    const long long expireAt = (now / kDay + 2) * kDay;
    // The order of keys and arguments must match the positions the script reads. The run and its
    // time travel as one text, so a board entry always gets both from the same run.
    Reply r = co_await Eval(
        kSubmitScript, ShaOf(kSubmitScript), Cmd(all.set, all.meta, today.set, today.meta, all.names),
        Cmd(player, std::to_string(score), run + "|" + std::to_string(now), name, std::to_string(expireAt)), true);
    co_return BoardOf(r.get(), 0);
}

// Call this only when OneStep() is true: the run, board and fingerprint keys carry different hash
// tags, and a cluster refuses a script whose keys lie in different slots. A score equal to the
// player's best does not count as better, so that run gets the expiry ttlIfNotBest.
asio::awaitable<StoreOutcome> Store::StoreRun(const RunRow& run, const std::string& record, const std::string& name,
                                              const std::vector<std::string>& prints, long long ttlIfNotBest) {
    const PeriodKeys all = KeysOf(run.board, Period::kAll, run.time),
                     today = KeysOf(run.board, Period::kToday, run.time);
    // The day comes from the run's own time. For 200000, 200000 / 86400 is 2, and (2 + 2) * 86400
    // = 345600 is the end of day 3, so the set outlives its own day by one full day.
    const long long expireAt = (run.time / kDay + 2) * kDay;
    std::vector<std::string> keys = Cmd("r:{" + run.id + "}", all.set, all.meta, today.set, today.meta, all.names);
    // Fingerprints start at KEYS[7], and their order matters: any one held by another player
    // refuses the run, but only the last decides "earlier". If the player holds the first of two
    // and nobody the second, the run is stored and the first keeps its old owner through NX.
    for (const std::string& f : prints) keys.push_back("f:{" + f + "}");
    Reply r = co_await Eval(
        kStoreRunScript, ShaOf(kStoreRunScript), std::move(keys),
        Cmd(run.player, run.board, std::to_string(run.score), std::to_string(run.frames), std::to_string(run.time),
            record, std::to_string(ttlIfNotBest), run.id, name, std::to_string(expireAt)),
        true);
    StoreOutcome out;
    const std::string kind = r->type == REDIS_REPLY_ARRAY && r->elements > 0 ? ReplyText(r->element[0]) : "";
    if (kind == "taken") {
        out.kind = StoreOutcome::kTaken;
    } else if (kind == "earlier" && r->elements == 2) {
        out.kind = StoreOutcome::kEarlier;
        const std::string owner = ReplyText(r->element[1]);
        // "p1|r7" gives "r7". Without a bar, npos + 1 wraps to 0 and the whole text is taken.
        out.earlierRun = owner.substr(owner.find('|') + 1);
    } else if (kind == "exists" && r->elements == 6) {
        out.kind = StoreOutcome::kExists;
        out.existing = RunOf(run.id, r.get(), 1);
    } else if (kind == "stored" && r->elements == 8) {
        out.kind = StoreOutcome::kStored;
        out.kept = ToInt(r->element[1]) == 1;
        out.board = BoardOf(r.get(), 2);
    } else {
        throw RedisUnavailable("unexpected answer to the store script");
    }
    co_return out;
}

// ZREVRANGE includes its end position, so n = 10 asks for 0 to 9. Pass at least 1: an n of 0 would
// make the end -1, which Redis takes as the last member, and return the whole board.
asio::awaitable<std::vector<Entry>> Store::Top(const std::string& board, Period period, long long n, long long now) {
    const PeriodKeys k = KeysOf(board, period, now);
    Reply r = co_await Eval(kRangeScript, ShaOf(kRangeScript), Cmd(k.set, k.meta, k.names),
                            Cmd("0", std::to_string(n - 1), ""), false);
    co_return Entries(r.get());
}

// Returns up to k entries on either side of the player, fewer near the ends of the board: the
// leader with k = 2 gets at most three. A player not on the board gives no entries and leaves `me`
// empty.
asio::awaitable<Neighbourhood> Store::Around(const std::string& board, Period period, const std::string& player,
                                             long long k, long long now) {
    const PeriodKeys keys = KeysOf(board, period, now);
    Reply r = co_await Eval(kRangeScript, ShaOf(kRangeScript), Cmd(keys.set, keys.meta, keys.names),
                            Cmd(std::to_string(k), std::to_string(k), player), false);
    Neighbourhood out;
    out.entries = Entries(r.get());
    for (const Entry& e : out.entries)
        if (e.id == player) out.me = e;
    co_return out;
}

asio::awaitable<std::optional<Entry>> Store::PlayerEntry(const std::string& board, Period period,
                                                         const std::string& player, long long now) {
    const PeriodKeys k = KeysOf(board, period, now);
    // The three keys share the board's tag, so the four reads can go to one node as a batch. The
    // score's reply decides whether the player is on the board.
    auto r = co_await redis_.Run(k.set, Cmds(Cmd("ZSCORE", k.set, player), Cmd("ZREVRANK", k.set, player),
                                             Cmd("HGET", k.names, player), Cmd("HGET", k.meta, player)));
    if (IsNil(r.at(0).get()) || IsError(r.at(0).get())) co_return std::nullopt;
    Entry e;
    e.id = player;
    e.score = ToInt(r[0].get());
    e.rank = ToInt(r[1].get()) + 1;
    e.name = ReplyText(r[2].get());
    SplitMeta(ReplyText(r[3].get()), e);
    co_return e;
}

// Keeps one answer per fingerprint in the same order, so callers can match them by position; an
// error reply fills its place with an empty text. The fingerprints have separate hash tags, so
// they are read one by one.
asio::awaitable<std::vector<std::string>> Store::FingerprintOwners(const std::vector<std::string>& prints) {
    std::vector<std::string> out;
    for (const std::string& f : prints) {
        const std::string key = "f:{" + f + "}";
        Reply r = co_await redis_.One(key, Cmd("GET", key));
        out.push_back(IsError(r.get()) ? std::string() : ReplyText(r.get()));
    }
    co_return out;
}

asio::awaitable<void> Store::ClaimFingerprints(const std::vector<std::string>& prints, const std::string& player,
                                               const std::string& run) {
    for (const std::string& f : prints) {
        const std::string key = "f:{" + f + "}";
        // NX leaves a fingerprint with its first holder, so repeating the call changes nothing.
        // The value has the form the store script writes and checks.
        co_await redis_.One(key, Cmd("SET", key, player + "|" + run, "NX"), true);
    }
}

// Window numbers come from integer division, so windowSeconds must not be 0. With 60 seconds,
// times 120 to 179 share window 2, and 180 starts a new key whose count begins at 1.
asio::awaitable<long long> Store::Count(const std::string& subject, const std::string& kind, long long windowSeconds,
                                        long long now) {
    const std::string key = "q:{" + subject + "}:" + kind + ":" + std::to_string(now / windowSeconds);
    // NX sets the expiry only on the first hit, so later ones do not extend the counter's life.
    // Twice the window outlasts the window itself: a key created at 125 with 60 seconds lives
    // until 245, while its window ends at 180.
    auto r =
        co_await redis_.Run(key, Cmds(Cmd("INCR", key), Cmd("EXPIRE", key, std::to_string(windowSeconds * 2), "NX")));
    co_return ToInt(r.at(0).get());
}

}  // namespace sb::server
