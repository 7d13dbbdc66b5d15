// A small blocking HTTP/1.1 client over one keep-alive connection, for the server's tests and
// benchmarks (loopback only).
#pragma once

#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <string>

namespace sb::test {

// Sends one request at a time over a connection that is opened on demand and kept between calls.
// Call connects if the socket is closed, writes the request, reads the whole response and copies
// the parts tests look at into an HttpReply. Drop closes the socket and empties the read buffer
// together, and the next Call then connects afresh. The socket and buffer are shared by all calls
// without a lock, so an instance serves one thread at a time.
struct HttpReply {
    int status = 0;  // 0: no answer (connection refused, reset or timed out)
    std::string body, contentType, cacheControl, retryAfter, serverTiming;
};

class HttpClient {
public:
    // The host must be a numeric IPv4 address: it is parsed, never looked up, and the socket is
    // opened for IPv4.
    explicit HttpClient(uint16_t port, std::string host = "127.0.0.1") : host_(std::move(host)), port_(port) {}
    // Dropping the connection matters here, since an open socket would go on talking to the old
    // port.
    void SetPort(uint16_t port) {
        port_ = port;
        Drop();
    }
    uint16_t Port() const { return port_; }

    // An empty token sends no Authorization header, and "abc" is sent as "Bearer abc".
    HttpReply Call(boost::beast::http::verb method, const std::string& target, const std::string& body = "",
                   const std::string& token = "", const std::string& contentType = "") {
        namespace http = boost::beast::http;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A failed connect returns at once with status 0; the second attempt is only for
            // errors on an open connection.
            if (!socket_.is_open() && !Connect()) return {};
            http::request<http::string_body> req{method, target, 11};
            req.set(http::field::host, host_);
            // A token with a space in it is a whole header value ("Basic ..."), for tests of other schemes.
            if (!token.empty())
                req.set(http::field::authorization, token.find(' ') != std::string::npos ? token : "Bearer " + token);
            if (!contentType.empty()) req.set(http::field::content_type, contentType);
            req.body() = body;
            // Sets the length header from the body, so it has to come after the body is assigned.
            req.prepare_payload();
            req.keep_alive(true);
            boost::system::error_code ec;
            http::write(socket_, req, ec);
            http::response_parser<http::string_body> parser;
            // Raises the parser's limit to 64 MiB; a larger body ends the read with an error.
            parser.body_limit(64 * 1024 * 1024);
            // The buffer outlives the call because a read may take in bytes beyond this response.
            if (!ec) http::read(socket_, buffer_, parser, ec);
            if (ec) {
                Drop();
                continue;  // a kept-alive connection the server closed: once more on a new one
            }
            const auto& res = parser.get();
            HttpReply out;
            out.status = res.result_int();
            out.body = res.body();
            if (auto it = res.find(http::field::content_type); it != res.end())
                out.contentType = std::string(it->value());
            if (auto it = res.find(http::field::cache_control); it != res.end())
                out.cacheControl = std::string(it->value());
            if (auto it = res.find(http::field::retry_after); it != res.end())
                out.retryAfter = std::string(it->value());
            if (auto it = res.find("Server-Timing"); it != res.end()) out.serverTiming = std::string(it->value());
            // The server announced it will close, so the next Call starts on a new connection.
            if (!res.keep_alive()) Drop();
            return out;
        }
        return {};
    }

    void Drop() {
        boost::system::error_code ec;
        socket_.close(ec);
        buffer_.clear();
    }

private:
    bool Connect() {
        boost::system::error_code ec;
        socket_ = boost::asio::ip::tcp::socket(io_);
        // From the address it calls: 127.0.0.2 calls from 127.0.0.2, a client of its own.
        socket_.open(boost::asio::ip::tcp::v4(), ec);
        // Local port 0 lets the system pick a free one.
        if (!ec) socket_.bind({boost::asio::ip::make_address(host_), 0}, ec);
        if (ec) return false;
        socket_.connect({boost::asio::ip::make_address(host_), port_}, ec);
        if (ec) return false;
        timeval tv{5, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
        return true;
    }

    // Declared before the socket, which is built from it and must be destroyed first.
    boost::asio::io_context io_;
    std::string host_;
    uint16_t port_;
    boost::asio::ip::tcp::socket socket_{io_};
    boost::beast::flat_buffer buffer_;
};

}  // namespace sb::test
