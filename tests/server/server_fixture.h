// What the server's tests share: a Redis of their own, in-process servers, players.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <memory>
#include <string>

#include "server/http_server.h"
#include "tests/server/http_client.h"
#include "tests/server/redis_fixture.h"
#include "tests/temp_dir.h"

namespace sb::test {

namespace http = boost::beast::http;

// Supplies a server configuration, a replay substitute and small helpers for the HTTP API. StubRun
// writes the text that StubVerifier parses, so a test picks score and length without playing a
// game. Register obtains the token that Submit sends along with a run, and Field and TextField
// read replies through Json, falling back to -1 or an empty string.
constexpr const char* kBoard = "Kq7TzX2mWbR9pLc4Vd";

// The HTTP layer's stand-in for replay, in the HTTP layer's tests only: a record is the text
// "STUB1 claim=<score> replay=<score> frames=<n>"; "STUB2 ..." is another version.
class StubVerifier : public server::RunVerifier {
public:
    server::Verdict Verify(std::string_view record, long long maxFrames) const override {
        using O = server::Verdict::Outcome;
        server::Verdict v;
        long long claim = -1, replay = -1, frames = -1;
        // sscanf needs a terminated string, which a string_view does not promise.
        const std::string text(record);
        if (text.rfind("STUB2 ", 0) == 0) return {O::kUnsupportedVersion, 0, 0, 0, "version 2", {}};
        if (text.rfind("STUB1 ", 0) != 0 ||
            std::sscanf(text.c_str(), "STUB1 claim=%lld replay=%lld frames=%lld", &claim, &replay, &frames) != 3)
            return {O::kBadRecord, 0, 0, 0, "cut short", {}};
        // Length is judged before the scores, so an overlong run is kTooLong even if its claim is
        // wrong; frames equal to maxFrames still pass.
        if (frames > maxFrames) return {O::kTooLong, claim, 0, frames, "", {}};
        return {claim == replay ? O::kMatch : O::kMismatch, claim, replay, frames, "", {}};
    }
};

// The salt changes the record's bytes but not its verdict, since parsing stops after the third
// number. Start it with a non-digit: " 7" leaves frames=3600, while "7" would make it 36007.
inline std::string StubRun(long long score, long long frames = 3600, const std::string& salt = "") {
    return "STUB1 claim=" + std::to_string(score) + " replay=" + std::to_string(score) +
           " frames=" + std::to_string(frames) + salt;
}

inline server::ServerConfig TestConfig(uint16_t redisPort) {
    server::ServerConfig c;
    c.host = "127.0.0.1";
    // Port 0 lets the system choose a free port; tests ask the started server for it with Port().
    c.port = 0;
    c.accessLog = false;
    c.threads = 2;
    c.redis.seeds = {{"127.0.0.1", redisPort}};
    c.redis.retryFor = std::chrono::milliseconds(3000);
    c.api.boards = {kBoard, "TableBoard"};
    c.api.limits.submitsPerMinute = 1000000;
    c.api.limits.registrationsPerHour = 1000000;
    c.api.limits.requestsPerSecond = 1000000;
    c.api.topCacheFor = std::chrono::milliseconds(0);  // every read sees the last write
    return c;
}

struct Player {
    std::string id, token, name;
};

inline boost::json::value Json(const std::string& s) {
    boost::system::error_code ec;
    auto v = boost::json::parse(s, ec);
    // Malformed text becomes a null value, hence the is_object() checks in the helpers below.
    return ec ? boost::json::value() : v;
}

inline Player Register(HttpClient& c) {
    const HttpReply r = c.Call(http::verb::post, "/v1/players");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions returning
    // void.
    EXPECT_EQ(r.status, 201) << r.body;
    const auto v = Json(r.body);
    if (!v.is_object()) return {};
    const auto& o = v.as_object();
    return {std::string(o.at("id").as_string()), std::string(o.at("token").as_string()),
            std::string(o.at("name").as_string())};
}

inline HttpReply Submit(HttpClient& c, const Player& p, const std::string& record, const std::string& board = kBoard) {
    return c.Call(http::verb::post, "/v1/runs?board=" + board, record, p.token, "application/octet-stream");
}

// A whole-number field of a JSON answer, or -1.
inline long long Field(const std::string& body, const char* name) {
    const auto v = Json(body);
    if (!v.is_object()) return -1;
    const auto* f = v.as_object().if_contains(name);
    // Numbers with a fraction or beyond the int64 range also give -1, as does a missing field.
    return f && f->is_int64() ? f->as_int64() : -1;
}

inline std::string TextField(const std::string& body, const char* name) {
    const auto v = Json(body);
    if (!v.is_object()) return {};
    const auto* f = v.as_object().if_contains(name);
    return f && f->is_string() ? std::string(f->as_string()) : std::string();
}

}  // namespace sb::test
