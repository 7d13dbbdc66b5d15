/*
 * Builds the leaderboard server's requests and turns its JSON answers into plain structs; it sends
 * nothing and keeps no state. The request builders paste board names, run ids and tokens in
 * unescaped, so callers check them with SafeId and SafeToken first. The parsers work without
 * exceptions, fill a local object and move it out only when the required fields have passed.
 * ClassifySubmission reduces the answer to a submitted run to what the caller does next, and
 * ErrorText makes one short line of a failed answer.
 */
#include "online/leaderboard_api.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace sb::online {

namespace {

using Json = nlohmann::json;

bool IdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Printable text for the screen: control characters become spaces, the length is bounded at a
// character boundary.
std::string Printable(std::string_view s, std::size_t max) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // The lead byte tells the length of the UTF-8 sequence: 0xC3 gives 2, 0xE2 gives 3,
            // 0xF0 gives 4, and a continuation byte such as 0x80 gives 0 and is skipped.
            std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            if (n == 0 || i + n > s.size()) continue;  // a stray continuation byte or a cut sequence
            bool whole = true;
            for (std::size_t k = 1; k < n; ++k) whole = whole && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
            // Only the lead byte is dropped; the scan goes on with the next byte, so readable text
            // after a broken sequence survives.
            if (!whole) continue;
            // A character goes in whole or the text ends: with a limit of 48 and 47 bytes written,
            // a two-byte letter is left out.
            if (out.size() + n > max) break;
            out.append(s.substr(i, n));
            i += n - 1;
            continue;
        }
        if (out.size() + 1 > max) break;
        out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    }
    return out;
}

bool Int(const Json& j, const char* key, int64_t lo, int64_t& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    // An unsigned value above INT64_MAX would turn negative in the conversion below.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
    const int64_t v = it->get<int64_t>();
    if (v < lo) return false;
    out = v;
    return true;
}

bool Text(const Json& j, const char* key, std::string& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Accepts seconds since 1970 or a text. A missing or odd date gives an empty string and does not
// cost the entry its place on the board.
std::string Date(const Json& j) {
    const auto it = j.find("date");
    if (it == j.end()) return {};
    if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        if (v < 0 || v > 253402300799) return {};  // within the years 1970..9999
        const std::time_t t = static_cast<std::time_t>(v);
        std::tm utc{};
        gmtime_r(&t, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
        return text;
    }
    if (!it->is_string()) return {};
    // Sixteen bytes reach as far as the minutes, so seconds and a zone mark are cut off. Index 10
    // is the place between day and hour, where ISO texts have a 'T'.
    std::string s = Printable(it->get<std::string>(), 16);
    if (s.size() > 10 && s[10] == 'T') s[10] = ' ';
    return s;
}

// On false `e` may be half filled, so ParseBoard hands in local objects only.
bool Entry(const Json& j, BoardEntry& e) {
    if (!j.is_object()) return false;
    std::string name;
    if (!Int(j, "rank", 1, e.rank) || !Text(j, "id", e.id) || !SafeId(e.id) || !Text(j, "name", name) ||
        !Int(j, "score", 0, e.score))
        return false;
    e.name = Printable(name, kMaxName);
    e.run.clear();
    // A run that is missing or null is allowed and means there is nothing to watch. One that is
    // present must be a safe id, because it later becomes part of a path.
    if (const auto r = j.find("run"); r != j.end() && !r->is_null()) {
        if (!r->is_string() || !SafeId(r->get<std::string>())) return false;
        e.run = r->get<std::string>();
    }
    e.date = Date(j);
    return true;
}

std::string Url(const std::string& server, std::string_view path) { return server + std::string(path); }

}  // namespace

const char* PeriodName(Period p) { return p == Period::Today ? "today" : "all"; }

bool SafeId(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!IdChar(c)) return false;
    return true;
}

// Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where it is
// unsigned they fail the second.
bool SafeToken(std::string_view s) {
    if (s.size() < 16 || s.size() > 512) return false;
    for (char c : s)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

HttpRequest RegisterRequest(const std::string& server) {
    HttpRequest r;
    r.method = "POST";
    r.url = Url(server, "/v1/players");  // no body: the server assigns everything
    return r;
}

HttpRequest SubmitRequest(const std::string& server, std::string_view board, std::string record,
                          const std::string& token) {
    HttpRequest r;
    r.method = "POST";
    r.url = Url(server, "/v1/runs?board=" + std::string(board));
    r.body = std::move(record);
    r.contentType = "application/octet-stream";
    r.bearer = token;
    return r;
}

HttpRequest TopRequest(const std::string& server, std::string_view board, Period period, int n) {
    HttpRequest r;
    r.url = Url(server,
                "/v1/boards/" + std::string(board) + "/top?period=" + PeriodName(period) + "&n=" + std::to_string(n));
    return r;
}

HttpRequest AroundRequest(const std::string& server, std::string_view board, Period period, int n,
                          const std::string& token) {
    HttpRequest r;
    r.url = Url(server, "/v1/boards/" + std::string(board) + "/around/me?period=" + PeriodName(period) +
                            "&n=" + std::to_string(n));
    // The path says only "me"; the token is what tells the server which player that is.
    r.bearer = token;
    return r;
}

HttpRequest RunRequest(const std::string& server, std::string_view run) {
    HttpRequest r;
    r.url = Url(server, "/v1/runs/" + std::string(run));
    return r;
}

bool ParseRegistration(std::string_view body, Registration& out) {
    // The last argument turns exceptions off: a malformed body comes back as a discarded value.
    const Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    Registration r;
    std::string name;
    if (!Text(j, "id", r.id) || !SafeId(r.id) || !Text(j, "token", r.token) || !SafeToken(r.token)) return false;
    // The name is optional, unlike the id and the token.
    if (Text(j, "name", name)) r.name = Printable(name, kMaxName);
    out = std::move(r);
    return true;
}

bool ParseBoard(std::string_view body, BoardPage& out) {
    const Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    const auto entries = j.find("entries");
    if (entries == j.end() || !entries->is_array() || entries->size() > kMaxEntries) return false;
    BoardPage page;
    for (const Json& e : *entries) {
        BoardEntry entry;
        // One bad entry refuses the whole page, so a board is not shown with silent holes.
        if (!Entry(e, entry)) return false;
        page.entries.push_back(std::move(entry));
    }
    if (const auto me = j.find("me"); me != j.end() && !me->is_null()) {
        if (!Entry(*me, page.me)) return false;
        page.hasMe = true;
    }
    out = std::move(page);
    return true;
}

// 401, 408 and 429 are tested before the general 4xx range; after it they would count as Refused
// and the run would be dropped.
Submission ClassifySubmission(const HttpResponse& r) {
    if (r.status == 201) return Submission::Accepted;
    if (r.status == 200) {
        const Json j = Json::parse(r.body, nullptr, false);
        if (!j.is_discarded() && j.is_object()) {
            const auto d = j.find("duplicate");
            if (d != j.end() && d->is_boolean() && d->get<bool>()) return Submission::Duplicate;
        }
        // With a 200 the status decides: a body that cannot be read still counts as Accepted.
        return Submission::Accepted;
    }
    if (r.status == 401) return Submission::Unauthorized;
    // Too many requests and a timed-out request are worth another try; every other refusal is final.
    if (r.status == 408 || r.status == 429) return Submission::Retry;
    if (r.status >= 400 && r.status < 500) return Submission::Refused;
    return Submission::Retry;  // no answer, a server fault, or an answer this client does not know
}

// A 403 with {"error": "bad record"} gives "status 403: bad record"; a body that is not JSON gives
// the status alone.
std::string ErrorText(const HttpResponse& r) {
    if (r.status == 0) return r.error.empty() ? "no answer" : Printable(r.error, 120);
    const Json j = Json::parse(r.body, nullptr, false);
    if (!j.is_discarded() && j.is_object()) {
        const auto e = j.find("error");
        if (e != j.end() && e->is_string())
            return "status " + std::to_string(r.status) + ": " + Printable(e->get<std::string>(), 160);
    }
    return "status " + std::to_string(r.status);
}

}  // namespace sb::online
