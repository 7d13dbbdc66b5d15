// Faults under load, each bounded in count and time, on loopback only: Redis killed and restarted,
// a cluster primary killed (its replica promoted), a server instance killed while a second serves,
// a shard without its replica. Clients send each run again until it is acknowledged (201 or 200);
// afterwards every acknowledged score must be on the board and every acknowledged run readable.
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "server/crypto.h"
#include "tests/server/records.h"
#include "tests/server/server_fixture.h"

namespace sb::test {
namespace {

using Clock = std::chrono::steady_clock;

// The load: under the sanitizers a replay takes some twenty times longer, so fewer runs, which
// their verification keeps up with on two loaded cores, within a longer bound (each test has 120 s).
struct Shape {
    int runs, players, ackedBeforeFault;
    std::chrono::seconds limit;
};
constexpr Shape kShape =
    kSanitized ? Shape{8, 4, 3, std::chrono::seconds(80)} : Shape{40, 8, 10, std::chrono::seconds(40)};

struct Ack {
    Player player;
    std::string run;
    long long score;
};

// Players each submitting their share of `records`, every one until acknowledged, against the
// ports in `ports` (a client that gets no answer moves to the next port). Reads the board between
// submissions. Stops by itself at `kShape.limit`.
class Load {
public:
    Load(std::vector<uint16_t> ports, const std::vector<std::string>& records)
        : ports_(std::move(ports)), records_(records) {
        for (int i = 0; i < kShape.players; ++i) threads_.emplace_back([this, i]() { Play(i, kShape.players); });
    }
    ~Load() { Join(); }
    void Join() {
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    int Acked() const { return acked_.load(); }
    std::vector<Ack> Acks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return acks_;
    }
    int Refused() const { return refused_.load(); }
    int Retries() const { return retries_.load(); }
    // What the load did, for failure messages: a player out of time left runs unacknowledged
    // (never sent, or never answered 201/200), which is no loss of an acknowledged one.
    std::string Summary() const {
        return std::to_string(acked_.load()) + " acknowledged, " + std::to_string(retries_.load()) + " sent again, " +
               std::to_string(refused_.load()) + " refused, " + std::to_string(outOfTime_.load()) +
               " players out of time";
    }

private:
    void Play(int index, int players) {
        size_t at = static_cast<size_t>(index) % ports_.size();
        HttpClient c(ports_[at]);
        const auto limit = Clock::now() + kShape.limit;
        Player me;
        while (me.id.empty() && Clock::now() < limit) {
            const HttpReply r = c.Call(http::verb::post, "/v1/players");
            if (r.status == 201) {
                const auto o = Json(r.body).as_object();
                me = {std::string(o.at("id").as_string()), std::string(o.at("token").as_string()), ""};
            } else {
                if (r.status == 0) c.SetPort(ports_[at = (at + 1) % ports_.size()]);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        for (size_t i = static_cast<size_t>(index); i < records_.size(); i += static_cast<size_t>(players)) {
            for (;;) {
                if (Clock::now() > limit) {
                    ++outOfTime_;
                    return;
                }
                const HttpReply r = Submit(c, me, records_[i]);
                if (r.status == 201 || r.status == 200) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    acks_.push_back({me, TextField(r.body, "run"), Field(r.body, "score")});
                    ++acked_;
                    break;
                }
                if (r.status != 0 && r.status != 503) {
                    ++refused_;
                    ADD_FAILURE() << "refused: " << r.status << " " << r.body;
                    break;
                }
                ++retries_;
                if (r.status == 0) c.SetPort(ports_[at = (at + 1) % ports_.size()]);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            c.Call(http::verb::get, std::string("/v1/boards/") + kBoard + "/top");
        }
    }
    std::vector<uint16_t> ports_;
    const std::vector<std::string>& records_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::vector<Ack> acks_;
    std::atomic<int> acked_{0}, refused_{0}, retries_{0}, outOfTime_{0};
};

// Waits until the load has had `kShape.ackedBeforeFault` runs acknowledged (or the time is up).
void WaitForAcks(const Load& load) {
    const auto until = Clock::now() + kShape.limit;
    while (load.Acked() < kShape.ackedBeforeFault && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A read that no answer or a 503 only delays: what it finds, once the store answers.
HttpReply Read(HttpClient& c, const std::string& target) {
    HttpReply r;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (((r = c.Call(http::verb::get, target)).status == 0 || r.status == 503) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return r;
}

// Every acknowledged run is readable and every player's best is at least their acknowledged best.
void ExpectNothingLost(HttpClient& c, const std::vector<Ack>& acks) {
    std::map<std::string, long long> best;
    for (const Ack& a : acks) best[a.player.id] = std::max(best[a.player.id], a.score);
    int lost = 0;
    for (const Ack& a : acks) {
        const HttpReply r = Read(c, "/v1/runs/" + a.run);
        if (r.status != 200) {
            ++lost;
            ADD_FAILURE() << "acknowledged run " << a.run << " of " << a.player.id << ": " << r.status << " " << r.body;
        }
    }
    for (const auto& [id, score] : best) {
        const HttpReply r = Read(c, std::string("/v1/boards/") + kBoard + "/players/" + id);
        if (r.status != 200 || Field(r.body, "score") < score) {
            ++lost;
            ADD_FAILURE() << "best of " << id << " acknowledged " << score << ": " << r.status << " " << r.body;
        }
    }
    EXPECT_EQ(lost, 0) << "acknowledged scores or runs lost, of " << acks.size();
}

std::unique_ptr<server::RunVerifier> Verifier() { return server::MakeReplayVerifier(2, SB_SERVER_BINARY); }

TEST(ServerFaults, RedisKilledAndRestartedUnderLoadLosesNoAcknowledgedScore) {
    const auto records = GameRecords(201, kShape.runs);
    RedisProcess redis;
    ASSERT_TRUE(redis.Start(TempDir("sb-fault-redis-")));
    const auto verifier = Verifier();
    auto cfg = TestConfig(redis.Port());
    cfg.verifyThreads = 2;
    // Shorter than the outage: clients see it (503) and send again.
    cfg.redis.retryFor = std::chrono::milliseconds(300);
    server::Server server(cfg, verifier.get());
    server.Start();
    Load load({server.Port()}, records);
    WaitForAcks(load);
    redis.Kill();
    // Down until a submission has met the outage (at least 0.8 s, at most 10 s).
    const int retriesBefore = load.Retries();
    const auto down = Clock::now();
    while ((Clock::now() - down < std::chrono::milliseconds(800) || load.Retries() == retriesBefore) &&
           Clock::now() - down < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(redis.Restart());
    load.Join();
    EXPECT_EQ(load.Acked(), static_cast<int>(records.size())) << load.Summary();
    EXPECT_GT(load.Retries(), 0) << "the outage was never seen: the test tested nothing";
    HttpClient c(server.Port());
    ExpectNothingLost(c, load.Acks());
}

TEST(ServerFaults, ClusterPrimaryKilledUnderLoadLosesNoAcknowledgedScore) {
    const auto records = GameRecords(201, kShape.runs);
    RedisCluster cluster;
    ASSERT_TRUE(cluster.Start(TempDir("sb-fault-cluster-"))) << "the cluster did not come up";
    const auto verifier = Verifier();
    auto cfg = TestConfig(cluster.Node(0).Port());
    cfg.redis.cluster = true;
    cfg.redis.waitReplicas = 1;
    cfg.redis.retryFor = std::chrono::milliseconds(8000);
    cfg.verifyThreads = 2;
    cfg.redis.seeds.clear();
    for (int i = 0; i < 6; ++i) cfg.redis.seeds.push_back({"127.0.0.1", cluster.Node(i).Port()});
    server::Server server(cfg, verifier.get());
    server.Start();
    Load load({server.Port()}, records);
    WaitForAcks(load);
    // The primary of the board's slot: every submission writes there.
    const unsigned slot = server::KeySlot(std::string("{b:") + kBoard + "}:a");
    const int victim = cluster.PrimaryOf(slot);
    ASSERT_GE(victim, 0);
    cluster.Node(victim).Kill();
    // Its replica takes over. Until the old primary is back as the new one's replica, a score
    // there cannot reach a second node, so it is not acknowledged (503) and is sent again.
    const auto until = Clock::now() + std::chrono::seconds(15);
    int promoted = -1;
    while ((promoted = cluster.PrimaryOf(slot)) < 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(promoted, 0) << "no replica promoted";
    ASSERT_NE(promoted, victim);
    const int ackedWhileDown = load.Acked();
    ASSERT_TRUE(cluster.Node(victim).Restart());
    load.Join();
    EXPECT_EQ(load.Acked(), static_cast<int>(records.size())) << load.Summary();
    EXPECT_LT(ackedWhileDown, static_cast<int>(records.size())) << "the failover was never seen under load";
    HttpClient c(server.Port());
    ExpectNothingLost(c, load.Acks());
}

// A run that reached its shard's primary but not the replica is not acknowledged: neither when it
// is sent nor when it is sent again and found stored (found is not safe), only once a replica holds
// it; and then it outlives the loss of that primary.
TEST(ServerFaults, ARunFoundStoredIsAcknowledgedOnlyOnceAReplicaHoldsIt) {
    RedisCluster cluster;
    ASSERT_TRUE(cluster.Start(TempDir("sb-fault-replica-"))) << "the cluster did not come up";
    const StubVerifier verifier;
    auto cfg = TestConfig(cluster.Node(0).Port());
    cfg.redis.cluster = true;
    cfg.redis.waitReplicas = 1;
    cfg.redis.waitTimeout = std::chrono::milliseconds(300);
    cfg.redis.seeds.clear();
    for (int i = 0; i < 6; ++i) cfg.redis.seeds.push_back({"127.0.0.1", cluster.Node(i).Port()});
    server::Server server(cfg, &verifier);
    server.Start();
    HttpClient c(server.Port());
    const Player me = Register(c);
    ASSERT_FALSE(me.token.empty());
    // Two runs whose keys live on one shard other than the board's (which keeps its replica); the
    // first is stored while the shard is whole, so its primary knows the store's scripts.
    const int boardShard = cluster.PrimaryOf(server::KeySlot(std::string("{b:") + kBoard + "}:a"));
    std::vector<std::string> records;
    int runShard = -1;
    for (int salt = 0; salt < 1000 && records.size() < 2; ++salt) {
        const std::string record = StubRun(500 + salt, 3600, " " + std::to_string(salt));
        const int shard = cluster.PrimaryOf(server::KeySlot("r:{" + server::Sha256Hex(record).substr(0, 32) + "}"));
        if (shard == boardShard || shard < 0 || (runShard >= 0 && shard != runShard)) continue;
        runShard = shard;
        records.push_back(record);
    }
    ASSERT_EQ(records.size(), 2u);
    // With the shard whole the replica may still miss the 300 ms acknowledgement on a loaded
    // machine (503); the run is sent again until acknowledged, first stored or found stored.
    HttpReply first;
    const auto whole = Clock::now() + std::chrono::seconds(20);
    while ((first = Submit(c, me, records[0])).status == 503 && Clock::now() < whole)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(first.status == 201 || first.status == 200) << first.status << ": " << first.body;
    const std::string record = records[1];
    const std::string runKey = "r:{" + server::Sha256Hex(record).substr(0, 32) + "}";
    const int replica = cluster.ReplicaOf(runShard);
    ASSERT_GE(replica, 0);
    cluster.Node(replica).Kill();
    for (const char* attempt : {"sent", "sent again and found stored"}) {
        const HttpReply r = Submit(c, me, record);
        EXPECT_EQ(r.status, 503) << attempt << ": " << r.body;
        EXPECT_EQ(TextField(r.body, "code"), "not_replicated") << attempt << ": " << r.body;
    }
    EXPECT_EQ(RedisQuery(cluster.Node(runShard).Port(), {"EXISTS", runKey}), "1") << "stored on the primary alone";

    // The replica back: sent again (503 while it syncs), the run is acknowledged as the one stored.
    ASSERT_TRUE(cluster.Node(replica).Restart());
    HttpReply acked;
    const auto synced = Clock::now() + std::chrono::seconds(20);
    while ((acked = Submit(c, me, record)).status == 503 && Clock::now() < synced)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(acked.status, 200) << acked.body;
    EXPECT_EQ(TextField(acked.body, "run"), runKey.substr(3, 32));
    cluster.Node(runShard).Kill();
    const HttpReply after = Read(c, "/v1/runs/" + runKey.substr(3, 32));
    EXPECT_EQ(after.status, 200) << "the acknowledged run is gone with its primary: " << after.body;
    EXPECT_EQ(after.body, record);
}

// A server instance as its own process, with its address.
struct ServerProcess {
    pid_t pid = -1;
    uint16_t port = 0;
    bool Start(uint16_t redisPort, const std::string& dir) {
        port = FreePort();
        pid = Spawn(
            {SB_SERVER_BINARY, "--listen", "127.0.0.1:" + std::to_string(port), "--redis",
             "127.0.0.1:" + std::to_string(redisPort), "--verify-workers", "2", "--quiet", "--requests-per-second",
             "100000", "--registrations-per-hour", "100000", "--submits-per-minute", "100000"},
            dir + "/server" + std::to_string(port) + ".log");
        for (int i = 0; i < 200 && pid > 0; ++i) {
            if (HttpClient(port).Call(http::verb::get, "/v1/health").status == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    ~ServerProcess() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

TEST(ServerFaults, AServerInstanceKilledUnderLoadWhileASecondServes) {
    const auto records = GameRecords(201, kShape.runs);
    const std::string dir = TempDir("sb-fault-instances-");
    RedisProcess redis;
    ASSERT_TRUE(redis.Start(dir + "/redis"));
    ServerProcess a, b;
    ASSERT_TRUE(a.Start(redis.Port(), dir));
    ASSERT_TRUE(b.Start(redis.Port(), dir));
    Load load({a.port, b.port}, records);
    WaitForAcks(load);
    a.Kill();
    load.Join();
    EXPECT_EQ(load.Acked(), static_cast<int>(records.size())) << load.Summary();
    HttpClient c(b.port);
    ExpectNothingLost(c, load.Acks());
}

}  // namespace
}  // namespace sb::test
