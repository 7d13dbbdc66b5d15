// The Redis client against real servers: key slots, a cluster slot moved from one node to another
// while the client holds the old map (ASK during the move, MOVED after), pipelined calls of many
// coroutines on one connection, and a connection remade after its server restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <utility>

#include "server/redis.h"
#include "tests/server/redis_fixture.h"
#include "tests/temp_dir.h"

namespace sb::test {
namespace {

namespace asio = boost::asio;
using server::Cmd;
using server::ReplyText;

// Runs the coroutine to its end on a fresh loop.
template <class F>
void RunOn(asio::io_context& io, F f) {
    std::exception_ptr failure;
    asio::co_spawn(io, f(), [&](std::exception_ptr e) { failure = std::move(e); });
    io.run();
    io.restart();
    if (failure) std::rethrow_exception(failure);
}

TEST(ServerRedis, KeySlotsFollowHashTags) {
    // Values from the cluster's own CLUSTER KEYSLOT.
    EXPECT_EQ(server::KeySlot("foo"), 12182u);
    EXPECT_EQ(server::KeySlot("{user1000}.following"), server::KeySlot("{user1000}.followers"));
    EXPECT_EQ(server::KeySlot("{b:Kq7TzX2mWbR9pLc4Vd}:a"), server::KeySlot("{b:Kq7TzX2mWbR9pLc4Vd}:d:20270103"));
    EXPECT_EQ(server::KeySlot("{}x"), server::KeySlot("{}x"));
    EXPECT_NE(server::KeySlot("{}x"), server::KeySlot("x"));  // an empty tag hashes the whole key
}

TEST(ServerRedis, AClusterSlotMovedUnderTheClientIsFollowed) {
    RedisCluster cluster;
    ASSERT_TRUE(cluster.Start(TempDir("sb-redirect-"))) << "the cluster did not come up";
    for (const char* key : {"foo", "{b:Kq7TzX2mWbR9pLc4Vd}:a"})
        EXPECT_EQ(RedisQuery(cluster.Node(0).Port(), {"CLUSTER", "KEYSLOT", key}),
                  std::to_string(server::KeySlot(key)));
    asio::io_context io;
    server::RedisOptions opt;
    opt.cluster = true;
    opt.seeds = {{"127.0.0.1", cluster.Node(0).Port()}};
    server::RedisClient client(io.get_executor(), opt);
    const std::string key = "{move}:one", key2 = "{move}:two";
    const unsigned slot = server::KeySlot(key);
    RunOn(io, [&]() -> asio::awaitable<void> { co_await client.One(key, Cmd("SET", key, "1")); });

    const int from = cluster.PrimaryOf(slot);
    ASSERT_GE(from, 0);
    int to = -1;
    for (int i = 0; i < 6 && to < 0; ++i)
        if (i != from &&
            RedisQuery(cluster.Node(i).Port(), {"INFO", "replication"}).find("role:master") != std::string::npos)
            to = i;
    ASSERT_GE(to, 0);
    const uint16_t fromPort = cluster.Node(from).Port(), toPort = cluster.Node(to).Port();
    const std::string fromId = RedisQuery(fromPort, {"CLUSTER", "MYID"}),
                      toId = RedisQuery(toPort, {"CLUSTER", "MYID"});
    // Mid-move: a key the old node no longer has is answered with ASK.
    ASSERT_EQ(RedisQuery(toPort, {"CLUSTER", "SETSLOT", std::to_string(slot), "IMPORTING", fromId}), "OK");
    ASSERT_EQ(RedisQuery(fromPort, {"CLUSTER", "SETSLOT", std::to_string(slot), "MIGRATING", toId}), "OK");
    ASSERT_EQ(RedisQuery(fromPort, {"MIGRATE", "127.0.0.1", std::to_string(toPort), key, "0", "5000"}), "OK");
    std::string got;
    RunOn(io, [&]() -> asio::awaitable<void> {
        co_await client.One(key2, Cmd("SET", key2, "2"));
        got = ReplyText((co_await client.One(key, Cmd("GET", key))).get());
    });
    EXPECT_EQ(got, "1");
    // Moved for good: the client's map is stale, the old node answers MOVED. The key written during
    // the move is there only if the client followed the ASK to the new node.
    for (int i = 0; i < 6; ++i)
        RedisQuery(cluster.Node(i).Port(), {"CLUSTER", "SETSLOT", std::to_string(slot), "NODE", toId});
    std::string one, two;
    RunOn(io, [&]() -> asio::awaitable<void> {
        one = ReplyText((co_await client.One(key, Cmd("GET", key))).get());
        two = ReplyText((co_await client.One(key2, Cmd("GET", key2))).get());
    });
    EXPECT_EQ(one, "1");
    EXPECT_EQ(two, "2");
}

TEST(ServerRedis, ManyCallersShareOneConnectionAndOutliveARestart) {
    RedisProcess redis;
    ASSERT_TRUE(redis.Start(TempDir("sb-client-redis-")));
    asio::io_context io;
    server::RedisOptions opt;
    opt.seeds = {{"127.0.0.1", redis.Port()}};
    opt.retryFor = std::chrono::milliseconds(5000);
    server::RedisClient client(io.get_executor(), opt);
    // 200 coroutines at once, each its own INCR and GET: every caller gets its own replies.
    int wrong = 0;
    for (int i = 0; i < 200; ++i)
        asio::co_spawn(
            io,
            [&, i]() -> asio::awaitable<void> {
                const std::string k = "n" + std::to_string(i);
                auto r = co_await client.Run(k, server::Cmds(Cmd("SET", k, std::to_string(i)), Cmd("GET", k)));
                if (ReplyText(r.at(1).get()) != std::to_string(i)) ++wrong;
            },
            asio::detached);
    io.run();
    io.restart();
    EXPECT_EQ(wrong, 0);
    // One connection carried them all (the other line is this query's own).
    const std::string clients = RedisQuery(redis.Port(), {"CLIENT", "LIST"});
    EXPECT_EQ(std::count(clients.begin(), clients.end(), '\n'), 2) << clients;
    // The server goes away and comes back: the next call reconnects and is answered.
    ASSERT_TRUE(redis.Restart());
    std::string got;
    RunOn(io, [&]() -> asio::awaitable<void> { got = ReplyText((co_await client.One("n7", Cmd("GET", "n7"))).get()); });
    EXPECT_EQ(got, "7");
}

}  // namespace
}  // namespace sb::test
