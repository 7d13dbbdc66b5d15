// Forged and damaged runs against the shipped verifier (the game's replay in a worker process),
// with records the game made itself: none is accepted, each gets its status and a clear message,
// and nothing is stored.
#include <cstdlib>
#include <set>

#include "app/run_record.h"
#include "tests/server/records.h"
#include "tests/server/server_fixture.h"

namespace sb::test {
namespace {

uint32_t Crc32(const std::string& s) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : s) {
        c ^= b;
        for (int i = 0; i < 8; ++i) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The record with its format version byte set to `version` and its trailing checksum made right.
std::string WithFormatVersion(std::string bytes, unsigned char version) {
    bytes[4] = static_cast<char>(version);  // after the 4-byte magic; version 1 is one varint byte
    bytes.resize(bytes.size() - 4);
    const uint32_t crc = Crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((crc >> (8 * i)) & 0xff);
    return bytes;
}

template <class Change>
std::string Edited(const std::string& bytes, Change change) {
    RunRecord r;
    std::string error;
    EXPECT_TRUE(ParseRunRecord(bytes, r, error)) << error;
    change(r);
    return WriteRunRecord(r);
}

class ServerForgery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(redis_.Start(TempDir("sb-forgery-redis-")));
        verifier_ = server::MakeReplayVerifier(1, SB_SERVER_BINARY);
        ASSERT_NE(verifier_, nullptr);
    }
    std::unique_ptr<server::Server> Start(long long maxFrames = 108000) {
        auto c = TestConfig(redis_.Port());
        c.api.limits.maxFrames = maxFrames;
        auto s = std::make_unique<server::Server>(c, verifier_.get());
        s->Start();
        return s;
    }
    std::set<std::string> StoredKeys() {
        std::set<std::string> out;
        for (auto& k : RedisKeys(redis_.Port(), "*"))
            if (k.rfind("q:", 0) != 0) out.insert(k);
        return out;
    }
    RedisProcess redis_;
    std::unique_ptr<server::RunVerifier> verifier_;
};

TEST_F(ServerForgery, NoForgedOrDamagedRunIsAccepted) {
    const std::string genuine = GameRecords(101, 1).at(0);
    ASSERT_GT(genuine.size(), 16u);
    RunRecord parsed;
    std::string error;
    ASSERT_TRUE(ParseRunRecord(genuine, parsed, error)) << error;
    const int score = parsed.runs.back().result.score;

    auto server = Start();
    HttpClient c(server->Port());
    const Player forger = Register(c);
    struct Case {
        const char* what;
        std::string record;
        int status;
        const char* code;
        std::string message;  // the whole message, when it says something exact
    };
    const Case cases[] = {
        {"claimed score one higher", Edited(genuine, [](RunRecord& r) { r.runs.back().result.score += 1; }), 422,
         "score_mismatch", "claimed score " + std::to_string(score + 1) + ", replay gives " + std::to_string(score)},
        {"claimed score one lower", Edited(genuine, [](RunRecord& r) { r.runs.back().result.score -= 1; }), 422,
         "score_mismatch", ""},
        {"claimed one more gem, same score", Edited(genuine, [](RunRecord& r) { r.runs.back().result.gems += 1; }), 422,
         "score_mismatch", ""},
        {"a tap in the middle moved one frame later",
         Edited(genuine,
                [](RunRecord& r) {
                    std::vector<size_t> taps;
                    for (size_t i = 0; i + 1 < r.inputs.size(); ++i)
                        if (!r.inputs[i].pointers.empty() && r.inputs[i].frame + 1 < r.inputs[i + 1].frame)
                            taps.push_back(i);
                    ASSERT_FALSE(taps.empty());
                    ++r.inputs[taps[taps.size() / 2]].frame;
                }),
         422, "score_mismatch", ""},
        {"another format version", WithFormatVersion(genuine, 2), 400, "unknown_version", ""},
        {"another game version", Edited(genuine, [](RunRecord& r) { r.gameVersion = "0.0.1"; }), 400, "unknown_version",
         ""},
        {"truncated", genuine.substr(0, genuine.size() / 2), 400, "bad_record", ""},
        {"one byte short", genuine.substr(0, genuine.size() - 1), 400, "bad_record", ""},
        {"not a record", std::string("SBRR") + std::string(40, '\x01'), 400, "bad_record", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(k.record, genuine);
        const auto before = StoredKeys();
        const HttpReply r = Submit(c, forger, k.record);
        EXPECT_EQ(r.status, k.status) << r.body;
        EXPECT_EQ(TextField(r.body, "code"), k.code) << r.body;
        EXPECT_FALSE(TextField(r.body, "error").empty());
        if (!k.message.empty()) {
            EXPECT_EQ(TextField(r.body, "error"), k.message);
        }
        EXPECT_EQ(StoredKeys(), before);
    }
    EXPECT_EQ(c.Call(http::verb::get, std::string("/v1/boards/") + kBoard + "/top").body,
              R"({"period":"all","entries":[]})");

    // The genuine record is accepted with its replayed score, and counts once.
    const Player owner = Register(c);
    HttpReply r = Submit(c, owner, genuine);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(Field(r.body, "score"), score);
    EXPECT_EQ(Submit(c, owner, genuine).status, 200);
    // Its bytes from someone else are not theirs; nor is the same play with a changed start time,
    // which still replays to the same score (the start time shapes nothing), so only the play's
    // fingerprint tells it apart.
    EXPECT_EQ(Submit(c, forger, genuine).status, 409);
    const std::string copied = Edited(genuine, [](RunRecord& x) { x.wallClockStart += 3600; });
    const HttpReply copy = Submit(c, forger, copied);
    EXPECT_EQ(copy.status, 409) << copy.body;
    const auto top = Json(c.Call(http::verb::get, std::string("/v1/boards/") + kBoard + "/top").body);
    ASSERT_EQ(top.as_object().at("entries").as_array().size(), 1u);
    EXPECT_EQ(top.as_object().at("entries").as_array()[0].as_object().at("id").as_string(), owner.id);
}

TEST_F(ServerForgery, ARunPastTheFrameBoundIsRefusedBeforeItPlays) {
    const std::string genuine = GameRecords(101, 1).at(0);
    RunRecord parsed;
    std::string error;
    ASSERT_TRUE(ParseRunRecord(genuine, parsed, error)) << error;
    auto server = Start(static_cast<long long>(parsed.frames()) - 1);
    HttpClient c(server->Port());
    const HttpReply r = Submit(c, Register(c), genuine);
    EXPECT_EQ(r.status, 413) << r.body;
    EXPECT_EQ(TextField(r.body, "code"), "too_long");
}

// A worker verifies one record after another in one process: each verdict, whatever came before it
// (a forged record between good ones, another order), is the one a fresh worker gives that record.
TEST(ServerVerifierWorker, AVerdictDoesNotDependOnTheRecordsBeforeIt) {
    const auto game = GameRecords(101, 3);
    const std::vector<std::string> records = {
        game[0], Edited(game[1], [](RunRecord& r) { r.runs.back().result.score += 1; }),
        game[1], game[2].substr(0, game[2].size() / 2),
        game[2],
    };
    constexpr long long kMaxFrames = 108000;
    // The fresh workers run with the allocator's default cache (a setting given is kept), the
    // reused ones with the workers' own.
    ASSERT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=7", 1);
    std::vector<server::Verdict> fresh;
    fresh.reserve(records.size());
    for (const std::string& r : records)
        fresh.push_back(server::MakeReplayVerifier(1, SB_SERVER_BINARY)->Verify(r, kMaxFrames));
    ::unsetenv("GLIBC_TUNABLES");
    using O = server::Verdict::Outcome;
    EXPECT_EQ(fresh[0].outcome, O::kMatch);
    EXPECT_EQ(fresh[1].outcome, O::kMismatch);
    EXPECT_EQ(fresh[3].outcome, O::kBadRecord);
    const std::vector<std::vector<size_t>> orders = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 1, 0, 4, 0, 2}};
    for (const auto& order : orders) {
        const auto worker = server::MakeReplayVerifier(1, SB_SERVER_BINARY);
        for (size_t i : order) {
            SCOPED_TRACE("record " + std::to_string(i));
            const server::Verdict v = worker->Verify(records[i], kMaxFrames);
            const server::Verdict& f = fresh[i];
            EXPECT_EQ(v.outcome, f.outcome);
            EXPECT_EQ(v.claimedScore, f.claimedScore);
            EXPECT_EQ(v.replayedScore, f.replayedScore);
            EXPECT_EQ(v.frames, f.frames);
            EXPECT_EQ(v.message, f.message);
            EXPECT_EQ(v.fingerprints, f.fingerprints);
        }
    }
}

}  // namespace
}  // namespace sb::test
