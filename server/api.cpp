/*
 * Turns one HTTP request into one JSON or binary answer as a chain of coroutines over a Redis
 * store and a pool that replays runs. Handle splits the target into a Call, spends an address
 * token, then lets Route pick the endpoint; exceptions thrown below it come back to Handle and
 * become 503 or 500. Submit is the heart: it authenticates, looks for the same bytes, replays the
 * record, then stores the run and updates the boards, in one step or several. Its order matters,
 * because a resent run must find what an interrupted attempt left behind. The limiter is shared
 * between threads and locks itself, while the cache of top lists has no lock and belongs to one
 * thread.
 */
#include "server/api.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/json.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>

#include "server/crypto.h"

namespace sb::server {

namespace json = boost::json;
using namespace asio::experimental::awaitable_operators;

namespace {

// Plain ASCII ranges rather than isalnum, so the locale plays no part and bytes of UTF-8 letters
// are refused.
bool Alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool LowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// True for empty text, so callers that need at least one character must test the length
// themselves.
bool AllOf(std::string_view s, bool (*ok)(char)) {
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}

// Wall-clock seconds since the epoch, used for stored dates and rate windows. The address limiter
// uses the steady clock instead, which never jumps back.
long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The characters '|' and ':' stay out, which keeps the '|'-joined keys of the top cache
// unambiguous.
bool IsBoardName(std::string_view s) {
    return !s.empty() && s.size() <= 64 && AllOf(s, [](char c) { return Alnum(c) || c == '_' || c == '-'; });
}
bool IsPlayerId(std::string_view s) { return s.size() == 16 && AllOf(s, LowerHex); }
bool IsRunId(std::string_view s) { return s.size() == 32 && AllOf(s, LowerHex); }
// Sizes count bytes, which equal characters here because only ASCII passes. The length test comes
// first, so front() and back() never see empty text.
bool IsDisplayName(std::string_view s) {
    return s.size() >= 3 && s.size() <= 16 && s.front() != ' ' && s.back() != ' ' &&
           AllOf(s, [](char c) { return Alnum(c) || c == ' ' || c == '_' || c == '-'; });
}
// Checks only the shape; whether the secret is right is decided in Authenticate. The length is 16
// + 1 + 43 = 60, where 43 characters are 32 bytes in base64url without padding (256 bits / 6,
// rounded up). The fixed length also makes token[16] valid to read.
std::string TokenPlayer(std::string_view token) {
    if (token.size() != 16 + 1 + 43 || token[16] != '.') return {};
    const std::string_view id = token.substr(0, 16), secret = token.substr(17);
    if (!IsPlayerId(id) || !AllOf(secret, [](char c) { return Alnum(c) || c == '-' || c == '_'; })) return {};
    return std::string(id);
}

// Refills lazily: no timer runs, and each call adds what the time since the last one has earned.
// With a rate of 200 and a burst of 400, an empty bucket has a whole token again after 5 ms and is
// full after 2 seconds. Time is in seconds and must come from a clock that does not run backwards.
bool AddressLimiter::Allow(const std::string& address, double now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sweep walks the whole map under the lock, so it runs only above this size. Dropping a
    // full bucket loses nothing, since a returning address starts with a full one anyway.
    if (buckets_.size() > 100000) {
        // Forget the addresses whose buckets have refilled: they hold nothing worth keeping.
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = (now - it->second.last) * rate_ >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    // try_emplace leaves an existing bucket untouched, so the full burst is given only to an
    // address not in the map.
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst_, b.tokens + (now - b.last) * rate_);
        b.last = now;
    }
    // A refused request costs no token, and the fraction already earned stays in the bucket, so a
    // client that keeps asking still gets through at the set rate.
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

// ---------------------------------------------------------------------------------------------

struct Api::Call {
    // The request and the peer are held by reference, and path and query are views into the
    // request's target. A Call must therefore not outlive the request; it lives in Handle's
    // coroutine frame, which waits for Route to finish.
    const Request& req;
    const std::string& peer;
    std::string_view path;
    std::vector<std::pair<std::string_view, std::string_view>> query;
    // Read once per request, so that the rate window, the Retry-After value, the day of the board
    // and the stored time agree even when a request crosses midnight.
    long long now;

    // The first of repeated names wins: "n=5&n=7" gives 5. Values are as sent, without
    // percent-decoding.
    std::optional<std::string_view> Param(std::string_view name) const {
        for (const auto& [k, v] : query)
            if (k == name) return v;
        return std::nullopt;
    }
};

namespace {

// Takes JSON that is already serialised, so Top can send a cached body without building it again.
// Its headers must stay in step with those of Answer.
Response AnswerText(const Request& req, http::status status, std::string body) {
    Response res{status, req.version()};
    res.set(http::field::content_type, "application/json");
    res.set(http::field::cache_control, "no-store");
    res.set(http::field::access_control_allow_origin, "*");
    res.keep_alive(req.keep_alive());
    res.body() = std::move(body);
    // Sets Content-Length from the body, so it has to come after the body is in place.
    res.prepare_payload();
    return res;
}

Response Answer(const Request& req, http::status status, const json::value& body) {
    Response res{status, req.version()};
    res.set(http::field::content_type, "application/json");
    // Answers change with every score: no browser or offline cache may keep one.
    res.set(http::field::cache_control, "no-store");
    // Tokens travel in a header, never in cookies: any page may call the API.
    res.set(http::field::access_control_allow_origin, "*");
    res.keep_alive(req.keep_alive());
    res.body() = json::serialize(body);
    res.prepare_payload();
    return res;
}

// The code is the stable part for programs to test; the message is for people and may carry
// numbers.
Response Error(const Request& req, http::status status, std::string_view code, std::string_view message) {
    return Answer(req, status, json::object{{"error", message}, {"code", code}});
}

// `retryAfter` is in whole seconds. The callers with fixed windows pass the time left in the
// window, the address limiter passes 1.
Response Limited(const Request& req, std::string_view message, int retryAfter) {
    Response res = Error(req, http::status::too_many_requests, "rate_limited", message);
    res.set(http::field::retry_after, std::to_string(retryAfter));
    return res;
}

// For failures that may pass by themselves: the same request can be sent again unchanged. A resent
// run has the same id, so it does not count twice.
Response Unavailable(const Request& req, std::string_view code, std::string_view message) {
    Response res = Error(req, http::status::service_unavailable, code, message);
    res.set(http::field::retry_after, "1");
    return res;
}

json::object EntryJson(const Entry& e) {
    return json::object{{"rank", e.rank},   {"id", e.id},   {"name", e.name},
                        {"score", e.score}, {"run", e.run}, {"date", e.date}};
}

// The period parameter: all (default) or today.
std::optional<Period> PeriodOf(const std::optional<std::string_view>& p) {
    // A missing parameter means all time, but an empty or unknown value gives nothing, which the
    // callers answer with 400.
    if (!p || *p == "all") return Period::kAll;
    if (*p == "today") return Period::kToday;
    return std::nullopt;
}

// A whole decimal number in [lo, hi], or nothing.
std::optional<long long> Bounded(std::string_view s, long long lo, long long hi) {
    long long v = 0;
    // from_chars takes no leading space or plus sign and reports overflow in `ec`. Comparing `p`
    // with the end refuses trailing text: "10x" parses as 10 but stops one character early.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// Splits after the leading slash: "/v1/boards/x/top" gives v1, boards, x, top. A trailing slash
// adds an empty last segment, so "/v1/players/" has three segments and does not match the
// two-segment endpoint. The results are views into `path`.
std::vector<std::string_view> Segments(std::string_view path) {
    std::vector<std::string_view> out;
    size_t i = 1;
    while (i <= path.size()) {
        const size_t j = std::min(path.find('/', i), path.size());
        out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Both lists must keep 16 entries, because AssignedName picks with four bits each. The longest
// words, 6 and 5 letters, with two spaces and two digits make 15 characters, within the 16 that
// IsDisplayName allows.
const char* const kAdjectives[] = {"Swift", "Brave", "Lucky", "Quick", "Bold",  "Calm",   "Eager", "Happy",
                                   "Keen",  "Sunny", "Witty", "Zesty", "Jolly", "Nimble", "Rapid", "Steady"};
const char* const kAnimals[] = {"Fox",  "Otter", "Hare", "Lynx",  "Owl",   "Panda", "Tiger", "Wolf",
                                "Crow", "Moose", "Yak",  "Koala", "Gecko", "Bison", "Heron", "Puma"};

// Cuts one random number into three picks. For 012345 in hex, the low digit 5 gives Calm, the next
// digit 4 gives Owl, and the rest, hex 123 = 291, gives 91: "Calm Owl 91". Names may repeat
// between players; the id is what tells them apart.
std::string AssignedName() {
    const std::string r = RandomHex(3);
    const unsigned v = static_cast<unsigned>(std::stoul(r, nullptr, 16));
    return std::string(kAdjectives[v & 15]) + " " + kAnimals[(v >> 4) & 15] + " " + std::to_string((v >> 8) % 100);
}

}  // namespace

// Everything but the store and the cache is kept by reference, so the config, Redis client,
// verifier and limiter must outlive this object and its running requests.
Api::Api(const ApiConfig& config, RedisClient& redis, VerifierPool& verifier, AddressLimiter& limiter)
    : config_(config), redis_(redis), store_(redis), verifier_(verifier), limiter_(limiter) {}

// Only a POST to exactly /v1/runs, with or without a query, gets the larger limit. The query has
// to be cut off first, because a submission names its board there.
size_t Api::BodyLimit(http::verb method, std::string_view target) const {
    if (method == http::verb::post && target.substr(0, target.find('?')) == "/v1/runs")
        return config_.limits.maxRecordBytes;
    return config_.limits.maxJsonBytes;
}

asio::awaitable<Response> Api::Handle(const Request& req, const std::string& peer) {
    const std::string_view target(req.target().data(), req.target().size());
    const auto q = target.find('?');
    // When there is no '?', `q` is npos and substr takes the whole target as the path.
    Call call{req, peer, target.substr(0, q), {}, NowSeconds()};
    if (q != std::string_view::npos) {
        std::string_view rest = target.substr(q + 1);
        // Splits the query at '&' and each piece at its first '='. "board=a&n" gives ("board",
        // "a") and ("n", ""), so a name without a value counts as present but empty.
        while (!rest.empty()) {
            const auto amp = std::min(rest.find('&'), rest.size());
            const std::string_view pair = rest.substr(0, amp);
            const auto eq = pair.find('=');
            call.query.emplace_back(pair.substr(0, eq), eq == std::string_view::npos ? "" : pair.substr(eq + 1));
            rest = amp < rest.size() ? rest.substr(amp + 1) : std::string_view();
        }
    }
    // Stands before routing and before any Redis call, so a flood from one address is turned away
    // using memory alone. Preflights and health checks spend tokens too.
    if (!limiter_.Allow(peer, static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now().time_since_epoch())
                                                      .count()) /
                                  1000.0))
        co_return Limited(req, "too many requests from this address", 1);
    // Two layers are needed: the inner handler unpacks a double failure and throws its first cause
    // again, and only an enclosing try can catch that with the handlers below. The handler for
    // system_error must stay ahead of the one for std::exception, its base, or a cancelled wait
    // would be answered with 500 instead of 503.
    try {
        try {
            co_return co_await Route(call);
        } catch (const asio::multiple_exceptions& e) {
            // Both branches of a parallel wait failed: the first one says why.
            std::rethrow_exception(e.first_exception());
        }
    } catch (const NotReplicated& e) {
        co_return Unavailable(req, "not_replicated", std::string("not yet stored safely, send again: ") + e.what());
    } catch (const RedisUnavailable&) {
        co_return Unavailable(req, "store_unavailable", "the leaderboard store is unavailable, try again");
    } catch (const boost::system::system_error&) {
        // A branch of a parallel wait cancelled when the other failed.
        co_return Unavailable(req, "store_unavailable", "the leaderboard store is unavailable, try again");
    } catch (const std::exception& e) {
        // The details go to the log and the client gets only a general text. The path is a view
        // without a terminating zero, hence the explicit length.
        std::fprintf(stderr, "internal error on %.*s: %s\n", static_cast<int>(call.path.size()), call.path.data(),
                     e.what());
        co_return Error(req, http::status::internal_server_error, "internal", "internal error");
    }
}

asio::awaitable<Response> Api::Route(Call& call) {
    const Request& req = call.req;
    // The version counts as the first segment, so "/v1/players" has size 2 and the resource name
    // is at index 1.
    const auto seg = Segments(call.path);
    const http::verb m = req.method();
    // A 405 answer has to name the permitted methods in Allow, so each endpoint passes its own.
    auto wrongMethod = [&](const char* allow) {
        Response res = Error(req, http::status::method_not_allowed, "method", "method not allowed here");
        res.set(http::field::allow, allow);
        return res;
    };
    // Handled before the path is looked at, so a preflight succeeds for unknown paths as well; the
    // real call then gets the 404.
    if (m == http::verb::options) {
        // A browser's preflight before a call from a page of another origin.
        Response res{http::status::no_content, req.version()};
        res.set(http::field::access_control_allow_origin, "*");
        res.set(http::field::access_control_allow_methods, "GET, POST, PUT");
        res.set(http::field::access_control_allow_headers, "Authorization, Content-Type");
        res.set(http::field::access_control_max_age, "600");
        res.set(http::field::cache_control, "no-store");
        res.keep_alive(req.keep_alive());
        res.prepare_payload();
        co_return res;
    }
    if (seg.size() == 2 && seg[1] == "health") {
        if (m != http::verb::get) co_return wrongMethod("GET");
        // `ok` says only that this process answers; Redis is not asked. `verification` tells
        // clients beforehand whether Submit would refuse runs with 503.
        co_return Answer(req, http::status::ok,
                         json::object{{"ok", true}, {"version", 1}, {"verification", verifier_.Available()}});
    }
    if (seg.size() == 2 && seg[1] == "players") {
        if (m != http::verb::post) co_return wrongMethod("POST");
        co_return co_await Register(call);
    }
    if (seg.size() == 4 && seg[1] == "players" && seg[2] == "me" && seg[3] == "name") {
        if (m != http::verb::put) co_return wrongMethod("PUT");
        co_return co_await Rename(call);
    }
    if (seg.size() == 2 && seg[1] == "runs") {
        if (m != http::verb::post) co_return wrongMethod("POST");
        co_return co_await Submit(call);
    }
    // Needs no token: a stored run record can be fetched by whoever knows its id.
    if (seg.size() == 3 && seg[1] == "runs") {
        if (m != http::verb::get) co_return wrongMethod("GET");
        co_return co_await RunRecord(call, std::string(seg[2]));
    }
    if (seg.size() >= 4 && seg[1] == "boards") {
        if (m != http::verb::get) co_return wrongMethod("GET");
        const std::string board(seg[2]);
        // Only boards listed in the config get through, so a name from the URL cannot create or
        // read keys of other boards. The result is used after the rest of the path has matched,
        // which keeps "unknown board" apart from "no such endpoint".
        const bool known = IsBoardName(board) &&
                           std::find(config_.boards.begin(), config_.boards.end(), board) != config_.boards.end();
        if (seg.size() == 4 && seg[3] == "top") {
            if (!known) co_return Error(req, http::status::not_found, "unknown_board", "unknown board");
            co_return co_await Top(call, board);
        }
        if (seg.size() == 5 && seg[3] == "around" && seg[4] == "me") {
            if (!known) co_return Error(req, http::status::not_found, "unknown_board", "unknown board");
            co_return co_await Around(call, board);
        }
        if (seg.size() == 5 && seg[3] == "players") {
            if (!known) co_return Error(req, http::status::not_found, "unknown_board", "unknown board");
            co_return co_await PlayerBest(call, board, std::string(seg[4]));
        }
    }
    co_return Error(req, http::status::not_found, "no_endpoint", "no such endpoint");
}

// Gives nothing for a missing header, another scheme, a malformed token, an unknown player or a
// wrong secret alike, so the callers' 401 does not reveal which it was. A Redis failure is
// different: it throws and ends as 503, so a client does not take its token for a bad one.
asio::awaitable<std::optional<PlayerRow>> Api::Authenticate(Call& call) {
    const auto it = call.req.find(http::field::authorization);
    if (it == call.req.end()) co_return std::nullopt;
    const std::string_view value(it->value().data(), it->value().size());
    if (value.substr(0, 7) != "Bearer ") co_return std::nullopt;
    const std::string_view token = value.substr(7);
    const std::string id = TokenPlayer(token);
    // A malformed token stops here, before it can cost a Redis read or become part of a key.
    if (id.empty()) co_return std::nullopt;
    auto player = co_await store_.GetPlayer(id);
    // The hash covers the whole token, id and dot included, exactly as Register computed it.
    if (!player || !SameSecret(player->tokenHash, Sha256Hex(token))) co_return std::nullopt;
    co_return player;
}

// Creates a player without any credentials, which is why the count per address guards it. The
// token leaves the server only in this answer; the row keeps just its hash, so a lost token cannot
// be looked up again.
asio::awaitable<Response> Api::Register(Call& call) {
    const Request& req = call.req;
    if (!req.body().empty()) {
        // Nothing is read from it yet; an object leaves room for fields a later client may send.
        boost::system::error_code ec;
        const json::value body = json::parse(req.body(), ec);
        if (ec || !body.is_object())
            co_return Error(req, http::status::bad_request, "bad_json", "the body, if any, must be a JSON object");
    }
    // Counted in Redis rather than in memory, so the hourly limit holds across server instances.
    // The wait runs to the next full hour of the clock: 3000 seconds into the hour, Retry-After is
    // 600.
    const long long n = co_await store_.Count("a:" + call.peer, "reg", 3600, call.now);
    if (n > config_.limits.registrationsPerHour)
        co_return Limited(req, "too many registrations from this address", 3600 - static_cast<int>(call.now % 3600));
    // CreatePlayer refuses an id it cannot create, and each new try draws a fresh id and a fresh
    // token, since the token begins with the id.
    for (int attempt = 0; attempt < 4; ++attempt) {
        PlayerRow p;
        p.id = RandomHex(8);
        const std::string token = p.id + "." + RandomBase64Url(32);
        p.name = AssignedName();
        p.tokenHash = Sha256Hex(token);
        p.created = call.now;
        if (co_await store_.CreatePlayer(p))
            co_return Answer(req, http::status::created,
                             json::object{{"id", p.id}, {"token", token}, {"name", p.name}});
    }
    co_return Error(req, http::status::internal_server_error, "internal", "could not assign a player id");
}

// The token is checked before the body is parsed, so a caller without one learns nothing about the
// body's form.
asio::awaitable<Response> Api::Rename(Call& call) {
    const Request& req = call.req;
    auto player = co_await Authenticate(call);
    if (!player) co_return Error(req, http::status::unauthorized, "bad_token", "missing or wrong token");
    boost::system::error_code ec;
    const json::value body = json::parse(req.body(), ec);
    if (ec || !body.is_object())
        co_return Error(req, http::status::bad_request, "bad_json", "the body must be a JSON object");
    const json::value* name = body.as_object().if_contains("name");
    if (!name || !name->is_string())
        co_return Error(req, http::status::bad_request, "bad_name", "\"name\" must be a string");
    const std::string text(name->as_string().data(), name->as_string().size());
    // Checks the text after JSON escapes are decoded, so an escaped character cannot slip past.
    // The name is refused rather than trimmed, and what is stored equals what was sent.
    if (!IsDisplayName(text))
        co_return Error(req, http::status::bad_request, "bad_name",
                        "a name is 3 to 16 letters, digits, spaces, _ or -, without a space at either end");
    co_await store_.SetName(player->id, text, config_.boards);
    co_return Answer(req, http::status::ok, json::object{{"id", player->id}, {"name", text}});
}

// Checks go from cheap to dear: the board, the token, the verifier, the count, the duplicate
// lookup, and only then the replay. Before the replay nothing of a new run is stored, so a refused
// run leaves only its rate count.
asio::awaitable<Response> Api::Submit(Call& call) {
    const Request& req = call.req;
    using Ms = std::chrono::duration<double, std::milli>;
    // Gives the milliseconds since its previous call and restarts. Each call therefore measures
    // the step just before it, and moving one shifts time from one figure to another.
    auto lap = [at = std::chrono::steady_clock::now()]() mutable {
        const auto now = std::chrono::steady_clock::now();
        return Ms(now - std::exchange(at, now)).count();
    };
    const auto board = call.Param("board");
    if (!board) co_return Error(req, http::status::bad_request, "no_board", "say which board: ?board=<id>");
    const std::string boardName(*board);
    if (!IsBoardName(boardName) ||
        std::find(config_.boards.begin(), config_.boards.end(), boardName) == config_.boards.end())
        co_return Error(req, http::status::not_found, "unknown_board", "unknown board");
    auto player = co_await Authenticate(call);
    if (!player) co_return Error(req, http::status::unauthorized, "bad_token", "missing or wrong token");
    const double authMs = lap();
    const std::string& record = req.body();
    if (record.empty()) co_return Error(req, http::status::bad_request, "bad_record", "the body must be a run record");
    // Asked before the rate count, so submissions refused while the verifier is down do not use up
    // the player's minute.
    if (!verifier_.Available())
        co_return Unavailable(req, "verification_unavailable", "verification unavailable: no score can be accepted");
    // The id comes from the bytes themselves, so sending the same record again yields the same id
    // and finds the first attempt. 32 hex digits is also the form IsRunId demands.
    const std::string runId = Sha256Hex(record).substr(0, 32);
    // The rate count and the look for the same bytes go out together: one round trip, one flush.
    auto [count, existing] = co_await (store_.Count("p:" + player->id, "sub", 60, call.now) && store_.GetRun(runId));
    // Tested before the duplicate is answered, so resending a stored run is limited as well. With
    // 45 seconds of the minute gone, Retry-After is 15.
    if (count > config_.limits.submitsPerMinute)
        co_return Limited(req, "too many submissions by this player", 60 - static_cast<int>(call.now % 60));

    // Finishes a request whose run is already stored. It captures Submit's locals and takes the
    // run by reference, so it must be awaited while they live, as each use here does. The boards
    // are updated with the run's own time, not the present one, so a resend tomorrow does not
    // enter an old score as today's.
    auto answerDuplicate = [&](const RunRow& run) -> asio::awaitable<Response> {
        if (run.player != player->id)
            co_return Error(req, http::status::conflict, "run_taken", "this run was submitted by another player");
        if (run.board != boardName)
            co_return Error(req, http::status::conflict, "run_taken", "this run was submitted to another board");
        // Found stored is not yet safe: the first submission may have failed on its way to the disk
        // or the replicas. The run is written again to be acknowledged with it, and so are the
        // boards, so a submission cut short before its answer leaves them complete.
        auto [stored, u] = co_await (store_.ConfirmRun(run) && store_.UpdateBoards(boardName, player->id, player->name,
                                                                                   run.score, run.id, run.time));
        // The run expired between the lookup and the confirmation. Sending it again stores it
        // afresh, hence 503 and not an error about the run.
        if (!stored) co_return Unavailable(req, "busy", "the stored run is gone, send again");
        // Status 200 rather than 201, with `duplicate` set, tells the client that nothing new was
        // counted. The ranks of the day are left out.
        co_return Answer(
            req, http::status::ok,
            json::object{
                {"run", run.id}, {"score", run.score}, {"best", u.best}, {"rank", u.rank}, {"duplicate", true}});
    };
    // Skips the replay, the dear step, because a stored run has passed it already.
    if (existing) co_return co_await answerDuplicate(*existing);
    const double lookupMs = lap();

    auto verdict = co_await verifier_.Verify(record, config_.limits.maxFrames);
    const double verifyMs = lap();
    // An empty verdict means the queue took no more work; it says nothing about the run, so the
    // client may retry.
    if (!verdict) co_return Unavailable(req, "busy", "too many runs waiting for verification, send again");
    using O = Verdict::Outcome;
    // Only a match goes on past this switch; each other outcome answers here.
    switch (verdict->outcome) {
        case O::kMatch:
            break;
        case O::kMismatch:
            // When the two scores are equal, the numbers would explain nothing, so the verifier's
            // own message is used if there is one. Otherwise the text shows both, such as a claim
            // of 120 against a replay of 95.
            co_return Error(req, http::status::unprocessable_entity, "score_mismatch",
                            verdict->claimedScore == verdict->replayedScore && !verdict->message.empty()
                                ? verdict->message
                                : "claimed score " + std::to_string(verdict->claimedScore) + ", replay gives " +
                                      std::to_string(verdict->replayedScore));
        case O::kUnsupportedVersion:
            co_return Error(req, http::status::bad_request, "unknown_version",
                            "run record of an unknown version: " + verdict->message);
        case O::kTooLong:
            co_return Error(req, http::status::payload_too_large, "too_long",
                            "the run is longer than " + std::to_string(config_.limits.maxFrames) + " frames");
        case O::kBadRecord:
            co_return Error(req, http::status::bad_request, "bad_record", "bad run record: " + verdict->message);
        case O::kUnavailable:
            co_return Unavailable(req, "busy", "the run could not be verified now, send again");
    }
    // The same play in other bytes (a field that shapes nothing changed) is the same run: another
    // player's is refused, the player's own counts once.
    const RunRow run{runId, player->id, boardName, verdict->replayedScore, verdict->frames, call.now};
    BoardUpdate u;
    // `keep` says the run was stored without an expiry, and `stored` that the one-step path has
    // done everything, boards included. Both steer the cleanup after the store.
    bool keep = false, stored = false;
    double checkMs = 0, putMs = 0, boardsMs = 0;
    if (store_.OneStep()) {
        // All keys on one node: checked, stored and on the boards in one durable step (one flush).
        const StoreOutcome o =
            co_await store_.StoreRun(run, record, player->name, verdict->fingerprints, config_.runTtlSeconds);
        putMs = lap();
        // Leaving the switch without `stored` set leads into the step-by-step path below, so an
        // outcome that must not store anything has to answer here.
        switch (o.kind) {
            case StoreOutcome::kTaken:
                co_return Error(req, http::status::conflict, "run_taken", "this run was submitted by another player");
            case StoreOutcome::kExists:
                co_return co_await answerDuplicate(o.existing);
            case StoreOutcome::kEarlier:
                if (auto earlier = co_await store_.GetRun(o.earlierRun)) co_return co_await answerDuplicate(*earlier);
                break;  // the earlier run is gone: stored step by step below
            case StoreOutcome::kStored:
                stored = true;
                keep = o.kept;
                u = o.board;
                break;
        }
    }
    if (!stored) {
        // Keys on several nodes (a cluster): checks, the run, then the boards.
        auto [owners, best] = co_await (store_.FingerprintOwners(verdict->fingerprints) &&
                                        store_.PlayerEntry(boardName, Period::kAll, player->id, call.now));
        // An owner reads "<player>|<run>", and empty means that nobody has claimed the
        // fingerprint. One claim by another player is enough to refuse the run.
        for (const std::string& owner : owners)
            if (!owner.empty() && owner.substr(0, owner.find('|')) != player->id)
                co_return Error(req, http::status::conflict, "run_taken", "this run was submitted by another player");
        // Only the last fingerprint decides whether this is the player's own earlier run, and the
        // loop above has ruled out other owners. If that run has expired, the submission carries
        // on as a new one.
        if (!owners.empty() && !owners.back().empty()) {
            if (auto earlier = co_await store_.GetRun(owners.back().substr(owners.back().find('|') + 1)))
                co_return co_await answerDuplicate(*earlier);
        }
        // A run that beats the player's best is kept for good from the start; any other expires.
        keep = !best || run.score > best->score;
        checkMs = lap();
        // PutRun hands back a row when the id is already there, which happens when the same bytes
        // arrive twice at once. The later one is then answered as a duplicate. An expiry of 0
        // stands for none.
        if (auto already = co_await store_.PutRun(run, record, keep ? 0 : config_.runTtlSeconds))
            co_return co_await answerDuplicate(*already);
        putMs = lap();
        // Independent writes, sent together so they share a flush (and a replica's acknowledgement).
        u = co_await (store_.ClaimFingerprints(verdict->fingerprints, player->id, runId) &&
                      store_.UpdateBoards(boardName, player->id, player->name, run.score, runId, call.now));
        // Awaited, unlike the cleanup below: a best run left with its expiry would vanish while
        // the board still points to it.
        if (u.newBest && !keep) co_await store_.KeepRun(runId, true, 0);  // another submission got in between
        boardsMs = lap();
    }
    auto ex = co_await asio::this_coro::executor;
    // Runs that are nobody's best any more expire in time; nothing waits for that.
    if (!u.newBest && keep) asio::co_spawn(ex, store_.KeepRun(runId, false, config_.runTtlSeconds), asio::detached);
    // The comparison with `runId` matters: without it, a run that was already the recorded best
    // would be given an expiry. Detached work drops its errors, so a failure here only leaves an
    // old run stored longer and does not change the answer.
    if (u.newBest && !u.previousRun.empty() && u.previousRun != runId)
        asio::co_spawn(ex, store_.KeepRun(u.previousRun, false, config_.runTtlSeconds), asio::detached);
    Response accepted = Answer(req, http::status::created,
                               json::object{{"run", runId},
                                            {"score", run.score},
                                            {"best", u.best},
                                            {"rank", u.rank},
                                            {"today", json::object{{"best", u.todayBest}, {"rank", u.todayRank}}}});
    // Where the time went, for clients and benchmarks that tell the replay from the store's share:
    // verify is the wait for the verdict, replay the replay's own part of it; in one step, put is
    // the checks, the run and the boards together.
    char timing[192];
    // snprintf cuts the text off at the buffer's end rather than overrunning it. In the one-step
    // path `check` and `boards` stay at 0.00.
    std::snprintf(timing, sizeof timing,
                  "verify;dur=%.2f, replay;dur=%.2f, auth;dur=%.2f, lookup;dur=%.2f, check;dur=%.2f, put;dur=%.2f, "
                  "boards;dur=%.2f",
                  verifyMs, verdict->replayMs, authMs, lookupMs, checkMs, putMs, boardsMs);
    accepted.set("Server-Timing", timing);
    co_return accepted;
}

// Public and without a token. The period and count are checked before the key is built, so the
// cache holds only valid combinations.
asio::awaitable<Response> Api::Top(Call& call, const std::string& board) {
    const Request& req = call.req;
    const auto period = PeriodOf(call.Param("period"));
    if (!period) co_return Error(req, http::status::bad_request, "bad_period", "period is all or today");
    long long n = 10;
    if (auto p = call.Param("n")) {
        auto v = Bounded(*p, 1, config_.limits.topMax);
        if (!v)
            co_return Error(req, http::status::bad_request, "bad_n",
                            "n is a whole number from 1 to " + std::to_string(config_.limits.topMax));
        n = *v;
    }
    // The top of a board is the same for everyone: each thread keeps its last answer for a
    // moment, so a crowd opening the board costs Redis one read per moment, not one per player.
    const std::string key =
        board + (*period == Period::kAll ? "|all|" : "|" + DayOf(call.now) + "|") + std::to_string(n);
    // Taken before the Redis read, so an entry's age includes the time of the read and the answer
    // is never older than it claims.
    const auto at = std::chrono::steady_clock::now();
    if (config_.topCacheFor.count() > 0) {
        auto it = topCache_.find(key);
        if (it != topCache_.end() && at - it->second.at < config_.topCacheFor)
            co_return AnswerText(req, http::status::ok, it->second.body);
    }
    // Other requests of this thread may run during this wait and change the cache, so no iterator
    // into it is kept across. Several misses at once each read Redis.
    const auto entries = co_await store_.Top(board, *period, n, call.now);
    json::array out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(EntryJson(e));
    std::string body = json::serialize(
        json::object{{"period", *period == Period::kAll ? "all" : "today"}, {"entries", std::move(out)}});
    if (config_.topCacheFor.count() > 0) {
        // Keys of past days never match again, so the cache would grow slowly; emptying it costs
        // just one fresh read per key.
        if (topCache_.size() > 1000) topCache_.clear();
        topCache_[key] = {body, at};
    }
    co_return AnswerText(req, http::status::ok, std::move(body));
}

// Like Top, but the answer depends on the player, so it needs a token and is not cached. Here `n`
// may be 0, and the parameters are checked before the token costs a Redis read.
asio::awaitable<Response> Api::Around(Call& call, const std::string& board) {
    const Request& req = call.req;
    const auto period = PeriodOf(call.Param("period"));
    if (!period) co_return Error(req, http::status::bad_request, "bad_period", "period is all or today");
    long long n = 2;
    if (auto p = call.Param("n")) {
        auto v = Bounded(*p, 0, config_.limits.aroundMax);
        if (!v)
            co_return Error(req, http::status::bad_request, "bad_n",
                            "n is a whole number from 0 to " + std::to_string(config_.limits.aroundMax));
        n = *v;
    }
    auto player = co_await Authenticate(call);
    if (!player) co_return Error(req, http::status::unauthorized, "bad_token", "missing or wrong token");
    const Neighbourhood around = co_await store_.Around(board, *period, player->id, n, call.now);
    json::array out;
    for (const Entry& e : around.entries) out.push_back(EntryJson(e));
    // `me` is null when the store finds no entry for the player on this board and period, which is
    // a normal answer and not an error.
    co_return Answer(req, http::status::ok,
                     json::object{{"period", *period == Period::kAll ? "all" : "today"},
                                  {"entries", std::move(out)},
                                  {"me", around.me ? json::value(EntryJson(*around.me)) : json::value(nullptr)}});
}

// Needs no token. The id comes straight from the path, so its form is checked before it reaches
// the store. A well-formed id that belongs to nobody gives "no_score", since only the board is
// asked, not the player's row.
asio::awaitable<Response> Api::PlayerBest(Call& call, const std::string& board, const std::string& id) {
    const Request& req = call.req;
    const auto period = PeriodOf(call.Param("period"));
    if (!period) co_return Error(req, http::status::bad_request, "bad_period", "period is all or today");
    if (!IsPlayerId(id)) co_return Error(req, http::status::not_found, "no_player", "no such player");
    const auto e = co_await store_.PlayerEntry(board, *period, id, call.now);
    if (!e) co_return Error(req, http::status::not_found, "no_score", "this player has no score on this board");
    co_return Answer(req, http::status::ok, EntryJson(*e));
}

// A malformed, unknown or expired id gets the same 404. Runs that are nobody's best expire, so an
// id that worked before may stop working.
asio::awaitable<Response> Api::RunRecord(Call& call, const std::string& id) {
    const Request& req = call.req;
    if (!IsRunId(id)) co_return Error(req, http::status::not_found, "no_run", "no such run");
    const auto rec = co_await store_.RunRecord(id);
    if (!rec) co_return Error(req, http::status::not_found, "no_run", "no such run");
    // Built by hand because the body is the record's raw bytes, not JSON; the headers otherwise
    // follow Answer.
    Response res{http::status::ok, req.version()};
    res.set(http::field::content_type, "application/octet-stream");
    res.set(http::field::cache_control, "no-store");
    res.set(http::field::access_control_allow_origin, "*");
    res.keep_alive(req.keep_alive());
    res.body() = *rec;
    res.prepare_payload();
    co_return res;
}

}  // namespace sb::server
