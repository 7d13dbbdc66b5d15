// The shipped binary from outside: HTTPS when given a certificate, plain HTTP refused off loopback
// unless asked for, and a token that never reaches the log.
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "tests/server/records.h"
#include "tests/server/server_fixture.h"

namespace sb::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

// Runs the server binary as a child process and judges it by exit status, replies and log file.
// RunToEnd is for commands expected to finish: it blocks until the child ends and returns its exit
// code, or -1 when a signal ended it. Process holds a server that keeps running and stops it on
// scope exit, so a failed ASSERT leaves none behind. The HTTPS test needs its order: certificate,
// Redis, server, health polling, requests, and the log only once the server has stopped.
int RunToEnd(const std::vector<std::string>& args, const std::string& log) {
    const pid_t pid = Spawn(args, log);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Process {
    pid_t pid = -1;
    ~Process() {
        // The guard matters because kill() with -1 signals every process the user may signal, and
        // with 0 the whole process group.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

TEST(ServerBinary, PlainHttpStaysOnLoopbackUnlessAskedFor) {
    const std::string dir = TempDir("sb-binary-");
    // The wildcard addresses of IPv4 and IPv6, neither of them loopback. RunToEnd has no timeout,
    // so a binary that went on to serve would block here instead of failing the comparison.
    for (const char* where : {"0.0.0.0:0", "[::]:0"}) {
        SCOPED_TRACE(where);
        EXPECT_EQ(RunToEnd({SB_SERVER_BINARY, "--listen", where, "--redis", "127.0.0.1:1"}, dir + "/refused.log"), 2);
    }
    EXPECT_NE(ReadWhole(dir + "/refused.log").find("loopback"), std::string::npos);
    // A certificate without its key must end the start with status 2, as must a port above 65535
    // on the next line.
    EXPECT_EQ(RunToEnd({SB_SERVER_BINARY, "--cert", dir + "/c.pem"}, dir + "/half.log"), 2);
    EXPECT_EQ(RunToEnd({SB_SERVER_BINARY, "--listen", "127.0.0.1:99999"}, dir + "/port.log"), 2);
}

TEST(ServerBinary, HttpsWithACertificateAndNoTokenInTheLog) {
    const std::string dir = TempDir("sb-tls-");
    ASSERT_EQ(RunToEnd({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"},
                       dir + "/openssl.log"),
              0);
    RedisProcess redis;
    ASSERT_TRUE(redis.Start(dir + "/redis"));
    const uint16_t port = FreePort();
    // Declared after redis and so destroyed first: on an early return the server is stopped before
    // its store goes.
    Process server;
    server.pid = Spawn({SB_SERVER_BINARY, "--listen", "127.0.0.1:" + std::to_string(port), "--redis",
                        "127.0.0.1:" + std::to_string(redis.Port()), "--cert", dir + "/cert.pem", "--key",
                        dir + "/key.pem", "--verify-workers", "1"},
                       dir + "/server.log");
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    // The certificate is self-signed, so it serves as its own trust root; with verify_peer the
    // handshake fails against a server presenting an unrelated one.
    tls.load_verify_file(dir + "/cert.pem");
    tls.set_verify_mode(asio::ssl::verify_peer);
    auto call = [&](http::verb method, const std::string& target, const std::string& token,
                    const std::string& body) -> HttpReply {
        beast::ssl_stream<beast::tcp_stream> s(io, tls);
        boost::system::error_code ec;
        beast::get_lowest_layer(s).connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec) s.handshake(asio::ssl::stream_base::client, ec);
        // Every failure returns a default reply, which the health loop below takes as not ready
        // yet.
        if (ec) return {};
        http::request<http::string_body> req{method, target, 11};
        req.set(http::field::host, "127.0.0.1");
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        req.body() = body;
        // Derives Content-Length from the body, so it has to follow the body's assignment.
        req.prepare_payload();
        http::write(s, req, ec);
        beast::flat_buffer buf;
        http::response<http::string_body> res;
        if (!ec) http::read(s, buf, res, ec);
        if (ec) return {};
        return {static_cast<int>(res.result_int()), res.body(), "", "", "", ""};
    };
    HttpReply health;
    // Up to 200 tries with 25 ms between them: about 5 s of waiting, plus the calls themselves.
    for (int i = 0; i < 200 && health.status != 200; ++i) {
        health = call(http::verb::get, "/v1/health", "", "");
        if (health.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(health.status, 200);
    EXPECT_EQ(Json(health.body).as_object().at("verification"), true);
    // Plain HTTP to the HTTPS port gets no answer.
    EXPECT_EQ(HttpClient(port).Call(http::verb::get, "/v1/health").status, 0);

    const HttpReply reg = call(http::verb::post, "/v1/players", "", "");
    ASSERT_EQ(reg.status, 201);
    const std::string token = TextField(reg.body, "token");
    EXPECT_EQ(call(http::verb::put, "/v1/players/me/name", token, R"({"name":"Tls Tester"})").status, 200);
    EXPECT_EQ(call(http::verb::post, std::string("/v1/runs?board=") + kBoard, token, GameRecords(101, 1).at(0)).status,
              201);
    EXPECT_EQ(call(http::verb::get, std::string("/v1/boards/") + kBoard + "/around/me", token, "").status, 200);
    // One extra character on a valid token must be enough for a 401.
    EXPECT_EQ(call(http::verb::get, std::string("/v1/boards/") + kBoard + "/around/me", token + "x", "").status, 401);
    ::kill(server.pid, SIGTERM);
    int status = 0;
    ::waitpid(server.pid, &status, 0);
    // The child is already reaped, so its pid may be reused; -1 keeps the destructor from
    // signalling a stranger.
    server.pid = -1;
    const std::string log = ReadWhole(dir + "/server.log");
    EXPECT_NE(log.find("POST /v1/runs"), std::string::npos) << log;  // the log is there
    // The token is 16 characters, a separator at index 16, then the secret from index 17. The next
    // check looks for the first part with its dot, so the first part alone may appear in the log.
    EXPECT_EQ(log.find(token.substr(17)), std::string::npos) << "the token's secret reached the log";
    EXPECT_EQ(log.find(token.substr(0, 16) + "."), std::string::npos);
}

}  // namespace
}  // namespace sb::test
