// The leaderboard server's versioned JSON API as the game's client speaks it: the requests it
// makes and what it reads from the answers. Every answer is outside input: a field of the wrong
// type, an over-long text or a character that could change a header or a path is refused here,
// so nothing past this file sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "online/http.h"

namespace sb::online {

enum class Period { Today, AllTime };
const char* PeriodName(Period p);  // the API's "today" and "all"

struct Registration {
    std::string id;
    std::string token;
    std::string name;
};

struct BoardEntry {
    int64_t rank = 0;
    std::string id;    // the player's
    std::string name;  // printable, at most kMaxName bytes
    int64_t score = 0;
    std::string run;   // the run's id for watching, or empty
    std::string date;  // "YYYY-MM-DD HH:MM" (UTC), or empty
};

struct BoardPage {
    std::vector<BoardEntry> entries;  // by rank
    bool hasMe = false;               // around-me pages: the player's own entry
    BoardEntry me;
};

// What became of a submitted run.
enum class Submission {
    Accepted,      // verified and counted
    Duplicate,     // the server already counted this run
    Refused,       // the server will never take it (bad record, forged score, other version)
    Unauthorized,  // the token was refused: register again, then send again
    Retry,         // no answer, rate limited or a server fault: send again later
};

constexpr std::size_t kMaxName = 48;
constexpr std::size_t kMaxEntries = 100;

// The requests.
HttpRequest RegisterRequest(const std::string& server);
HttpRequest SubmitRequest(const std::string& server, std::string_view board, std::string record,
                          const std::string& token);
HttpRequest TopRequest(const std::string& server, std::string_view board, Period period, int n);
HttpRequest AroundRequest(const std::string& server, std::string_view board, Period period, int n,
                          const std::string& token);
HttpRequest RunRequest(const std::string& server, std::string_view run);

// The answers. Each is false (with nothing half-filled in `out`) when the body is not what the API
// promises.
bool ParseRegistration(std::string_view body, Registration& out);
bool ParseBoard(std::string_view body, BoardPage& out);
Submission ClassifySubmission(const HttpResponse& r);
// The server's clear message for an error answer ({"error": "..."}), made printable and short; or
// the status, or the transport's reason.
std::string ErrorText(const HttpResponse& r);

// Safe pieces of a request: an id in a path or query (letters, digits, '-', '_'; 1..64), a token
// in a header (printable ASCII without spaces; 16..512).
bool SafeId(std::string_view s);
bool SafeToken(std::string_view s);

}  // namespace sb::online
