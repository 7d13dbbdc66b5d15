/*
 * Accepts connections and answers each request from the API or, for other paths, from a folder of
 * files. The accept loop runs on the first worker and deals sockets out in turn; from then on a
 * connection's coroutine stays on its worker's one thread and uses that worker's Redis client and
 * API. The workers share the verifier pool, the address limiter and the connection counts, which
 * have a mutex. Start() builds every worker before the first thread runs, and the destructor calls
 * Stop() to join the threads before it takes the workers apart.
 */
#include "server/http_server.h"

#include <sys/stat.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace sb::server {

namespace beast = boost::beast;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

// The order of the members matters: redis is built on io's executor and api on redis, so io comes
// first and is destroyed last.
struct Server::Worker {
    explicit Worker(const ServerConfig& c, VerifierPool& v, AddressLimiter& l)
        : io(1), redis(io.get_executor(), c.redis), api(c.api, redis, v, l) {}
    asio::io_context io;
    RedisClient redis;
    Api api;
    // While this guard is set, io.run() does not return on an idle worker. Stop() resets it.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
};

namespace {

// Text that is not a numeric address, such as a host name, counts as not loopback.
bool IsLoopback(const std::string& host) {
    boost::system::error_code ec;
    const auto a = asio::ip::make_address(host, ec);
    return !ec && a.is_loopback();
}

// Text from outside, made safe for one log line.
std::string Printable(std::string_view s) {
    std::string out;
    // A newline or a byte of 0x80 and above becomes '?', so one request gives one line; text
    // beyond 200 bytes is cut.
    for (char c : s.substr(0, 200)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

void LogLine(const std::string& line) {
    char when[32];
    const time_t t = time(nullptr);
    struct tm tm {};
    // gmtime_r fills the caller's own struct, because several worker threads may log at once.
    gmtime_r(&t, &tm);
    strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::fprintf(stderr, "%s %s\n", when, line.c_str());
}

// The text after the last dot decides, in lower case only: "a.PNG" and a name with no dot both end
// as octet-stream. Browsers insist on the script and wasm types before they run a module or
// compile a stream.
const char* ContentType(const std::string& path) {
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "wasm") return "application/wasm";
    if (ext == "css") return "text/css";
    if (ext == "json" || ext == "webmanifest") return "application/json";
    if (ext == "png") return "image/png";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "ico") return "image/x-icon";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// The file under `root` that a page path names, or empty: only plain names of letters, digits,
// '.', '_', '-' in folders, no segment starting with a dot, and the resolved file inside the root.
std::string PagePath(const std::string& root, std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    if (path.empty() || path[0] != '/') return {};
    std::string rel(path.substr(1));
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html".
    if (rel.empty() || rel.back() == '/') rel += "index.html";
    // segStart is true at the first character of each segment. In "/a/../b" the dot after "a/"
    // meets it and the path is refused; so are "/.git" and the empty segment in "/a//b".
    bool segStart = true;
    for (char c : rel) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == '/';
        if (!ok || (segStart && (c == '.' || c == '/'))) return {};
        segStart = c == '/';
    }
    // realpath resolves symbolic links and fails for a missing file. Comparing the results catches
    // a link that leads out of the folder, and the slash at the end of the prefix keeps
    // "/srv/web2" from passing for "/srv/web".
    char realRoot[PATH_MAX], realFile[PATH_MAX];
    if (!realpath(root.c_str(), realRoot)) return {};
    const std::string full = std::string(realRoot) + "/" + rel;
    if (!realpath(full.c_str(), realFile)) return {};
    std::string file(realFile);
    const std::string prefix = std::string(realRoot) + "/";
    if (file.compare(0, prefix.size(), prefix) != 0) return {};
    struct stat st {};
    // A folder named without its final slash ends here as not found, since only regular files are
    // served.
    if (stat(realFile, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return file;
}

// Builds a small JSON error that closes the connection. Callers that have read the whole request
// body turn keep-alive back on. The text goes into the JSON unescaped, so pass plain literals;
// prepare_payload comes last because it takes the length from the body.
Response Plain(const Request& req, http::status s, const std::string& text) {
    Response res{s, req.version()};
    res.set(http::field::content_type, "application/json");
    res.set(http::field::cache_control, "no-store");
    res.set(http::field::access_control_allow_origin, "*");
    res.keep_alive(false);
    res.body() = "{\"error\":\"" + text + "\",\"code\":\"http\"}";
    res.prepare_payload();
    return res;
}

// Serves one connection, request after request, until a side asks to close, a step fails or a time
// limit passes. Each pass reads the header, picks the body limit by target, reads the body, builds
// either res or file, writes it and logs it.
template <class Stream>
asio::awaitable<void> Serve(Stream& stream, Server::Worker& w, const ServerConfig& config, const std::string& peer) {
    // The buffer outlives the single request because a read may already hold the start of the next
    // one. The parser handles one message and is made anew.
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(8 * 1024);
        // The route's own bound is applied once the target is known.
        parser.body_limit(std::max(config.api.limits.maxJsonBytes, config.api.limits.maxRecordBytes));
        // Each expires_after replaces the last deadline. This one also limits how long a
        // kept-alive connection may sit idle between requests.
        beast::get_lowest_layer(stream).expires_after(config.headerTimeout);
        boost::system::error_code ec;
        co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        if (ec) {
            // These errors mean that the client left or went quiet, so there is nobody to answer.
            // Others come from a request that could not be accepted, and get a 413 or 400 before
            // the connection ends.
            if (ec != http::error::end_of_stream && ec != beast::error::timeout && ec != asio::error::eof &&
                ec != asio::error::connection_reset && ec != asio::error::operation_aborted) {
                Request bad;
                bad.version(11);
                Response res = ec == http::error::body_limit
                                   ? Plain(bad, http::status::payload_too_large, "body too large")
                                   : Plain(bad, http::status::bad_request, "malformed request");
                beast::get_lowest_layer(stream).expires_after(config.writeTimeout);
                co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
            }
            co_return;
        }
        const auto& head = parser.get();
        // The view points into the parser's message and must not be used after this pass.
        const std::string_view target(head.target().data(), head.target().size());
        const bool api = Api::IsApiTarget(target);
        parser.body_limit(api ? w.api.BodyLimit(head.method(), target) : config.api.limits.maxJsonBytes);
        const auto started = std::chrono::steady_clock::now();
        Response res;
        std::optional<http::response<http::file_body>> file;
        // A declared length over the limit is refused before the body is read. The connection then
        // has to close, or the unread body would be taken for the next request. A chunked body
        // declares no length and meets the same limit during async_read.
        if (auto len = parser.content_length();
            len && *len > (api ? w.api.BodyLimit(head.method(), target) : config.api.limits.maxJsonBytes)) {
            res = Plain(Request(head.base()), http::status::payload_too_large, "body too large");
        } else {
            beast::get_lowest_layer(stream).expires_after(config.bodyTimeout);
            co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
            if (ec == http::error::body_limit) {
                res = Plain(Request(head.base()), http::status::payload_too_large, "body too large");
            } else if (ec) {
                co_return;
            } else if (api) {
                res = co_await w.api.Handle(parser.get(), peer);
            } else if (!config.webRoot.empty() &&
                       (head.method() == http::verb::get || head.method() == http::verb::head)) {
                const std::string path = PagePath(config.webRoot, target);
                beast::error_code fec;
                http::file_body::value_type body;
                if (!path.empty()) body.open(path.c_str(), beast::file_mode::scan, fec);
                if (path.empty() || fec) {
                    res = Plain(parser.get(), http::status::not_found, "not found");
                    // The body has been read to its end here, so the connection can go on to
                    // another request.
                    res.keep_alive(parser.get().keep_alive());
                } else {
                    file.emplace(http::status::ok, head.version());
                    file->set(http::field::content_type, ContentType(path));
                    file->set(http::field::cache_control, "no-cache");
                    file->keep_alive(parser.get().keep_alive());
                    // HEAD reports the file's size but sends no content, so the opened file is
                    // left out of the response and closes with its scope.
                    if (head.method() == http::verb::head) {
                        file->content_length(body.size());
                    } else {
                        file->body() = std::move(body);
                        file->prepare_payload();
                    }
                }
            } else {
                res = Plain(parser.get(), http::status::not_found, "not found");
                res.keep_alive(parser.get().keep_alive());
            }
        }
        beast::get_lowest_layer(stream).expires_after(config.writeTimeout);
        bool keep;
        unsigned status;
        if (file) {
            keep = file->keep_alive();
            status = file->result_int();
            co_await http::async_write(stream, *file, asio::redirect_error(use_awaitable, ec));
        } else {
            keep = res.keep_alive();
            status = res.result_int();
            co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
        }
        // The time runs from the parsed header to the finished write, so idle waiting before a
        // request is not counted.
        if (config.accessLog) {
            // The request line and status only: headers (the token) never reach the log.
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            char tail[64];
            std::snprintf(tail, sizeof tail, " %u %.1fms", status, ms);
            LogLine(peer + " " + std::string(http::to_string(head.method())) + " " + Printable(target) + tail);
        }
        if (ec || !keep) break;
    }
    // TLS says goodbye with its own closing message, which gets two seconds in case the client
    // never answers. Plain TCP closes only the sending half.
    if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(2));
        boost::system::error_code ec;
        co_await stream.async_shutdown(asio::redirect_error(use_awaitable, ec));
    } else {
        boost::system::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }
}

// Owns one connection from accept to close: counts it against its address, does the TLS handshake
// if there is a context, and hands the stream to Serve().
asio::awaitable<void> Session(tcp::socket socket, Server& server, Server::Worker& w, const ServerConfig& config,
                              asio::ssl::context* tls) {
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) co_return;
    const std::string peer = remote.address().to_string();
    if (!server.OpenConnection(peer)) co_return;  // closing the socket is the answer
    // Gives the count back on every way out, including when a suspended frame is destroyed with
    // its loop. It is created only after OpenConnection() succeeded, so a refused connection is
    // not subtracted.
    struct Close {
        Server& s;
        const std::string& p;
        ~Close() { s.CloseConnection(p); }
    } close{server, peer};
    socket.set_option(tcp::no_delay(true), ec);
    try {
        if (tls) {
            beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
            beast::get_lowest_layer(stream).expires_after(config.headerTimeout);
            co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(use_awaitable, ec));
            if (ec) co_return;
            co_await Serve(stream, w, config, peer);
        } else {
            beast::tcp_stream stream(std::move(socket));
            co_await Serve(stream, w, config, peer);
        }
    } catch (const std::exception& e) {
        // An exception ends this connection alone. It is logged here because asio::detached would
        // drop it silently.
        if (config.accessLog) LogLine(peer + " connection failed: " + Printable(e.what()));
    }
}

}  // namespace

// Returns the first problem found. The host is parsed first because the loopback test below cannot
// tell a bad address from a public one. At least one thread is required since Start() listens on
// workers_[0].
std::string ConfigProblem(const ServerConfig& c) {
    boost::system::error_code ec;
    asio::ip::make_address(c.host, ec);
    if (ec) return "the listen address must be a numeric IP address: " + c.host;
    if (c.certFile.empty() != c.keyFile.empty()) return "HTTPS needs both --cert and --key";
    if (c.certFile.empty() && !IsLoopback(c.host) && !c.plainPublic)
        return "plain HTTP listens on the loopback address only: give --cert and --key, or --plain-public";
    if (c.threads == 0 || c.threads > 256) return "threads must be 1 to 256";
    if (c.redis.seeds.empty()) return "no Redis address";
    if (c.api.boards.empty()) return "no board";
    for (const std::string& b : c.api.boards)
        if (!IsBoardName(b)) return "bad board name (letters, digits, _ and -, at most 64): " + b;
    return {};
}

// verifier_ and limiter_ read config_, not the moved-from parameter, so config_ has to stay
// declared before them.
Server::Server(ServerConfig config, const RunVerifier* verifier)
    : config_(std::move(config)),
      verifier_(verifier, config_.verifyThreads, config_.verifyQueue),
      limiter_(config_.api.limits.requestsPerSecond, config_.api.limits.requestsPerSecond * 2) {}

Server::~Server() {
    Stop();
    // Verifications finish before the loops they answer to go; the sessions' frames go with the
    // loops, while the connection counts they release still exist.
    verifier_.Join();
    // The acceptor belongs to the first worker's loop and so goes before the workers.
    acceptor_.reset();
    workers_.clear();
}

// Called from all worker threads, hence the lock. A new address starts at zero; with a limit of
// 128, its 129th connection at the same time is refused.
bool Server::OpenConnection(const std::string& address) {
    std::lock_guard<std::mutex> lock(connMutex_);
    unsigned& n = connections_[address];
    if (n >= config_.maxConnectionsPerAddress) return false;
    ++n;
    return true;
}

void Server::CloseConnection(const std::string& address) {
    std::lock_guard<std::mutex> lock(connMutex_);
    auto it = connections_.find(address);
    // The entry goes when its count reaches zero, so clients that have left take no room in the
    // map.
    if (it != connections_.end() && --it->second == 0) connections_.erase(it);
}

void Server::Start() {
    if (const std::string problem = ConfigProblem(config_); !problem.empty()) throw std::runtime_error(problem);
    if (!config_.certFile.empty()) {
        tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        // With these versions switched off, TLS 1.2 and later remain.
        tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        boost::system::error_code ec;
        tls_->use_certificate_chain_file(config_.certFile, ec);
        if (!ec) tls_->use_private_key_file(config_.keyFile, asio::ssl::context::pem, ec);
        if (ec) throw std::runtime_error("cannot load the certificate or key: " + ec.message());
    }
    // All workers exist before any thread starts, because AcceptLoop() indexes the vector without
    // a lock.
    for (unsigned i = 0; i < config_.threads; ++i) {
        workers_.push_back(std::make_unique<Worker>(config_, verifier_, limiter_));
        workers_.back()->work.emplace(workers_.back()->io.get_executor());
    }
    const tcp::endpoint at(asio::ip::make_address(config_.host), config_.port);
    acceptor_ = std::make_unique<tcp::acceptor>(workers_[0]->io);
    boost::system::error_code ec;
    acceptor_->open(at.protocol(), ec);
    // Lets a restarted server bind while connections of the previous run are still in TIME_WAIT.
    if (!ec) acceptor_->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_->bind(at, ec);
    if (!ec) acceptor_->listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " +
                                 ec.message());
    // Port 0 lets the system choose, so the real number is read back from the socket.
    port_ = acceptor_->local_endpoint().port();
    asio::co_spawn(workers_[0]->io, AcceptLoop(), asio::detached);
    for (auto& w : workers_) threads_.emplace_back([&io = w->io]() { io.run(); });
    // Set last: if an earlier step throws, no thread is running and Stop() has nothing to do.
    started_ = true;
}

asio::awaitable<void> Server::AcceptLoop() {
    size_t next = 0;
    for (;;) {
        // Workers take turns: with three, sockets go to 0, 1, 2, 0. The socket is accepted
        // straight onto w.io, so its session runs on that worker's thread.
        Worker& w = *workers_[next];
        next = (next + 1) % workers_.size();
        boost::system::error_code ec;
        tcp::socket socket = co_await acceptor_->async_accept(w.io, asio::redirect_error(use_awaitable, ec));
        if (ec == asio::error::operation_aborted || !acceptor_->is_open()) co_return;
        if (ec) {
            // Out of descriptors and the like: wait a little rather than spin.
            asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
            co_await t.async_wait(use_awaitable);
            continue;
        }
        asio::co_spawn(w.io, Session(std::move(socket), *this, w, config_, tls_.get()), asio::detached);
    }
}

void Server::Stop() {
    if (!started_) return;
    // Clearing the flag makes a second call do nothing, as when the destructor follows an explicit
    // Stop().
    started_ = false;
    // Posted because the acceptor is used on the first worker's thread.
    asio::post(workers_[0]->io, [this]() {
        boost::system::error_code ec;
        acceptor_->close(ec);
    });
    for (auto& w : workers_) {
        w->work.reset();
        // stop() does not wait for open connections: their coroutines stay suspended until the
        // destructor clears the workers.
        w->io.stop();
    }
    for (auto& t : threads_) t.join();
    threads_.clear();
}

}  // namespace sb::server
