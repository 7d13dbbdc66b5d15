// The desktop's HTTP transport against a small HTTP server on a loopback port: answers come back
// later through Poll while the caller goes on, the token travels in its header, and no server, an
// over-long answer or a redirect never becomes a body the client reads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/http.h"

namespace {

using sb::online::HttpRequest;
using sb::online::HttpResponse;
using sb::online::HttpTransport;

// Answers each connection with `answer` once `release` is set; keeps what it was sent.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;  // a free port
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::perror("bind");
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        Release();
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Hold() { held_ = true; }
    void Release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        cv_.notify_all();
    }
    // What the requests so far held, once the server has read them.
    std::vector<std::string> requests() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    int connections() const { return connections_; }

private:
    void Serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            ++connections_;
            std::string in;
            char buffer[4096];
            std::size_t want = std::string::npos;
            while (want == std::string::npos || in.size() < want) {
                const ssize_t r = ::read(c, buffer, sizeof buffer);
                if (r <= 0) break;
                in.append(buffer, static_cast<std::size_t>(r));
                const std::size_t end = in.find("\r\n\r\n");
                if (want == std::string::npos && end != std::string::npos) {
                    std::size_t length = 0;
                    const std::size_t cl = in.find("Content-Length: ");
                    if (cl != std::string::npos && cl < end) length = std::stoul(in.substr(cl + 16));
                    want = end + 4 + length;
                }
            }
            {
                std::unique_lock<std::mutex> lock(mutex_);
                requests_.push_back(in);
                cv_.wait(lock, [this] { return !held_; });
            }
            for (std::size_t done = 0; done < answer_.size();) {
                const ssize_t w = ::send(c, answer_.data() + done, answer_.size() - done, MSG_NOSIGNAL);
                if (w <= 0) break;
                done += static_cast<std::size_t>(w);
            }
            ::close(c);
        }
    }

    std::string answer_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    std::vector<std::string> requests_;
};

std::string Reply(int status, const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// Polls until an answer comes, for 15 seconds at most.
HttpResponse Await(HttpTransport& t) {
    std::vector<std::pair<uint64_t, HttpResponse>> out;
    for (int i = 0; i < 1500 && out.empty(); ++i) {
        t.Poll(out);
        if (out.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out.empty() ? HttpResponse{-1, {}, "no answer in 15 s"} : out[0].second;
}

TEST(CurlTransport, AnswersComeLaterThroughPollWhileTheCallerGoesOn) {
    LoopbackServer server(Reply(201, R"({"run":"r1"})"));
    server.Hold();
    auto t = sb::online::MakeHttpTransport();
    HttpRequest r;
    r.method = "POST";
    r.url = server.url() + "/v1/runs?board=b";
    r.body = std::string("rec\0ord", 7);
    r.contentType = "application/octet-stream";
    r.bearer = "tok-0123456789abcdef";
    t->Send(7, r);
    // The request reaches the server and the caller keeps polling without an answer meanwhile.
    for (int i = 0; i < 500 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.requests().size(), 1u);
    std::vector<std::pair<uint64_t, HttpResponse>> out;
    for (int i = 0; i < 20; ++i) t->Poll(out);
    EXPECT_TRUE(out.empty()) << "the server has not answered yet";
    const std::string seen = server.requests()[0];
    EXPECT_EQ(seen.rfind("POST /v1/runs?board=b HTTP/1.1\r\n", 0), 0u) << seen;
    EXPECT_NE(seen.find("Authorization: Bearer tok-0123456789abcdef\r\n"), std::string::npos);
    EXPECT_NE(seen.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
    EXPECT_EQ(seen.substr(seen.size() - 7), std::string("rec\0ord", 7)) << "the record's bytes as they are";
    server.Release();
    std::vector<std::pair<uint64_t, HttpResponse>> answers;
    for (int i = 0; i < 1500 && answers.empty(); ++i) {
        t->Poll(answers);
        if (answers.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, 7u);
    EXPECT_EQ(answers[0].second.status, 201);
    EXPECT_EQ(answers[0].second.body, R"({"run":"r1"})");
}

TEST(CurlTransport, NoServerATooLongAnswerOrARedirectGivesNoBodyToRead) {
    auto t = sb::online::MakeHttpTransport();
    int closedPort = 0;
    {
        LoopbackServer gone(Reply(200, "{}"));
        closedPort = std::stoi(gone.url().substr(gone.url().rfind(':') + 1));
    }
    HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/v1/health";
    t->Send(1, r);
    const HttpResponse refused = Await(*t);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());

    LoopbackServer huge(Reply(200, std::string(HttpTransport::kMaxBody + 1, 'x')));
    r.url = huge.url() + "/v1/runs/r1";
    t->Send(2, r);
    const HttpResponse tooLong = Await(*t);
    EXPECT_EQ(tooLong.status, 0);
    EXPECT_TRUE(tooLong.body.empty());
    EXPECT_EQ(tooLong.error, "answer too long");

    // A redirect would carry the token to another address: it is answered, not followed.
    LoopbackServer moved(Reply(302, "", "Location: http://127.0.0.1:9/elsewhere\r\n"));
    r.url = moved.url() + "/v1/boards/b/top";
    r.bearer = "tok-0123456789abcdef";
    t->Send(3, r);
    EXPECT_EQ(Await(*t).status, 302);
    EXPECT_EQ(moved.connections(), 1);
}

}  // namespace
