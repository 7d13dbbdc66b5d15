// The desktop's HTTP: one worker thread drives libcurl's multi interface, so requests run side by
// side and the main thread only hands them over and collects answers under a short lock.
//
// libcurl is opened when the first transport is made, not linked: with its TLS and name libraries
// it is some thirty shared libraries that a game without an online leaderboard never loads. A
// machine without it answers every request with no answer, so scores stay kept.
#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "online/http.h"
#include "platform/engine.h"

namespace sb::online {

namespace {

// The functions of libcurl this transport calls, looked up once.
struct Curl {
    bool loaded = false;
    std::string error;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// Looks up one function and stores it with the type of the slot it is given, taken from curl's
// header. On failure the slot stays null, and that same null is what makes the result false.
template <class F>
bool Find(void* lib, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(lib, name));
    return out != nullptr;
}

// The lambda runs once, on the first call, and the language makes the start of a local static safe
// between threads. A failure is remembered as well: a library that was not found is not looked for
// again in this process.
const Curl& LoadCurl() {
    static const Curl curl = [] {
        Curl c;
        // RTLD_NOW resolves the library's symbols here, so a broken install fails at this check
        // and not in the middle of a transfer. RTLD_LOCAL keeps its symbols from resolving those
        // of libraries loaded later.
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            // dlerror may return null, and building a std::string from null is undefined, hence
            // the fallback text.
            const char* why = ::dlerror();
            c.error = std::string("libcurl cannot be loaded: ") + (why ? why : "not found");
            return c;
        }
        // The chain stops at the first missing name and leaves the later slots null, so `loaded`
        // has to be checked before a slot is called.
        c.loaded = Find(lib, "curl_global_init", c.global_init) && Find(lib, "curl_multi_init", c.multi_init) &&
                   Find(lib, "curl_multi_cleanup", c.multi_cleanup) && Find(lib, "curl_multi_wakeup", c.multi_wakeup) &&
                   Find(lib, "curl_multi_add_handle", c.multi_add_handle) &&
                   Find(lib, "curl_multi_remove_handle", c.multi_remove_handle) &&
                   Find(lib, "curl_multi_perform", c.multi_perform) &&
                   Find(lib, "curl_multi_info_read", c.multi_info_read) && Find(lib, "curl_multi_poll", c.multi_poll) &&
                   Find(lib, "curl_easy_init", c.easy_init) && Find(lib, "curl_easy_cleanup", c.easy_cleanup) &&
                   Find(lib, "curl_easy_setopt", c.easy_setopt) && Find(lib, "curl_easy_getinfo", c.easy_getinfo) &&
                   Find(lib, "curl_easy_strerror", c.easy_strerror) && Find(lib, "curl_slist_append", c.slist_append) &&
                   Find(lib, "curl_slist_free_all", c.slist_free_all);
        if (!c.loaded) c.error = "libcurl lacks a function this client needs (7.68 or later is)";
        // Kept open for the process's life: the worker threads of transports use it until they end.
        return c;
    }();
    return curl;
}

// One request from Send to its answer. libcurl holds the raw address of this object and of the
// request's body, so it lives on the heap and only its unique_ptr moves.
struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // Set by Collect, so that Run can tell an answer over the limit from other write errors.
    bool tooLong = false;
};

// libcurl's write callback, called from multi_perform on the worker thread, possibly many times
// for one answer. The limit is tested before appending: with 1,048,000 bytes held, a piece of 576
// just fits and one of 577 ends the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > HttpTransport::kMaxBody) {
        t->tooLong = true;
        return 0;  // makes libcurl end the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
}

class CurlTransport final : public HttpTransport {
public:
    // The worker starts in the constructor's body, when the mutex, the queues and the stop flag
    // declared after `worker_` already exist.
    CurlTransport() : api_(LoadCurl()) {
        if (!api_.loaded) {
            Log::Warning("Leaderboard: " + api_.error + "; nothing can be sent");
            return;
        }
        // Once per process, before any other call, as libcurl asks (its result is the process's).
        static const CURLcode global = api_.global_init(CURL_GLOBAL_DEFAULT);
        // A non-null `multi_` is the sign that this transport works; Send and the destructor go by
        // it.
        if (global == CURLE_OK) multi_ = api_.multi_init();
        if (multi_) worker_ = std::thread([this] { Run(); });
    }

    // The order matters: the flag, the wake-up, the join, and only then the cleanup, because the
    // worker uses `multi_` until Run returns. Transfers still under way end without an answer.
    ~CurlTransport() override {
        if (!multi_) return;
        stop_ = true;
        api_.multi_wakeup(multi_);
        worker_.join();
        api_.multi_cleanup(multi_);
    }

    void Send(uint64_t id, HttpRequest request) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!multi_) {
            // A transport that never started answers through the usual list, so the caller meets
            // the same status 0 as for a dead network, at its next Poll.
            answers_.emplace_back(id, HttpResponse{0, {}, api_.loaded ? "libcurl did not start" : api_.error});
            return;
        }
        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->request = std::move(request);
        incoming_.push_back(std::move(t));
        // Ends the worker's current wait, or the next one if it is not waiting yet, so a request
        // does not sit out the rest of a second. This call is made for use from another thread.
        api_.multi_wakeup(multi_);
    }

    void Poll(std::vector<std::pair<uint64_t, HttpResponse>>& out) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto& answer : answers_) out.push_back(std::move(answer));
        answers_.clear();
    }

private:
    // Runs on the worker. Ownership ends in one of two places: `running_` when libcurl took the
    // transfer, or Finish when it did not, so a failed start still yields an answer under its id.
    void Start(std::unique_ptr<Transfer> t) {
        CURL* e = api_.easy_init();
        if (!e) {
            t->response.error = "cannot start a transfer";
            Finish(std::move(t));
            return;
        }
        t->easy = e;
        const HttpRequest& r = t->request;
        api_.easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // Only the web's protocols, and no redirect: the token goes to the configured server only.
        api_.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        api_.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which does not go with a program of
        // several threads.
        api_.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        api_.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        api_.easy_setopt(e, CURLOPT_TIMEOUT_MS, kTimeoutMs);
        api_.easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
        // Both options get the address of the Transfer itself, which stays valid when the
        // unique_ptr moves into `running_`.
        api_.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        api_.easy_setopt(e, CURLOPT_PRIVATE, t.get());
        // This changes only the method's word. Whether a body is sent is decided by the POSTFIELDS
        // below, so a PUT takes libcurl's POST path under its own name.
        api_.easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        // A POST without a body comes here too and goes out with a length of 0, as the
        // registration request does.
        if (r.method == "POST" || r.method == "PUT" || !r.body.empty()) {
            // libcurl keeps this pointer and makes no copy, so the request has to outlive the
            // handle. The size is given because a binary body may hold zero bytes.
            api_.easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            api_.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
        // The list is not copied either: it may be freed only after the handle is cleaned up, as
        // Finish does.
        t->headers = api_.slist_append(t->headers, "Accept: application/json");
        t->headers = api_.slist_append(t->headers, "Expect:");  // no 100-continue round trip
        // A header name with nothing after its colon tells libcurl to leave that header out. A
        // body without a contentType matches neither branch and goes out with libcurl's default
        // type.
        if (!r.body.empty() && !r.contentType.empty())
            t->headers = api_.slist_append(t->headers, ("Content-Type: " + r.contentType).c_str());
        else if (r.body.empty())
            t->headers = api_.slist_append(t->headers, "Content-Type:");  // not libcurl's form type
        if (!r.bearer.empty())
            t->headers = api_.slist_append(t->headers, ("Authorization: Bearer " + r.bearer).c_str());
        api_.easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (api_.multi_add_handle(multi_, e) != CURLM_OK) {
            t->response.error = "cannot start a transfer";
            Finish(std::move(t));
            return;
        }
        running_.push_back(std::move(t));
    }

    // Takes the handle out of the multi before destroying it, then frees the header list it used.
    // The lock covers only the hand-over of the answer, so Poll is hardly held up.
    void Finish(std::unique_ptr<Transfer> t) {
        if (t->easy) {
            api_.multi_remove_handle(multi_, t->easy);
            api_.easy_cleanup(t->easy);
        }
        api_.slist_free_all(t->headers);
        const std::lock_guard<std::mutex> lock(mutex_);
        answers_.emplace_back(t->id, std::move(t->response));
    }

    // The worker's loop: take new requests, move bytes, settle what has ended, sleep. Easy handles
    // are touched on this thread alone, so they need no lock.
    void Run() {
        while (!stop_) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                // The queue is emptied in one swap, so Start runs without the lock. Start may call
                // Finish, which locks the same non-recursive mutex and would otherwise block
                // forever.
                fresh.swap(incoming_);
            }
            for (auto& t : fresh) Start(std::move(t));
            int active = 0;
            api_.multi_perform(multi_, &active);
            int left = 0;
            while (CURLMsg* m = api_.multi_info_read(multi_, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                api_.easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
                // Copied now, because the message does not outlive the removal of its handle in
                // Finish.
                const CURLcode code = m->data.result;
                for (auto it = running_.begin(); it != running_.end(); ++it) {
                    if (it->get() != raw) continue;
                    std::unique_ptr<Transfer> t = std::move(*it);
                    running_.erase(it);
                    // CURLE_OK means a complete exchange with any HTTP status, so a 404 keeps its
                    // status and body. Otherwise a partial body is thrown away and the status is
                    // 0, even if the server had begun with a 200.
                    if (code == CURLE_OK) {
                        long status = 0;
                        api_.easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                        t->response.status = static_cast<int>(status);
                    } else {
                        t->response.status = 0;
                        t->response.body.clear();
                        t->response.error = t->tooLong ? "answer too long" : api_.easy_strerror(code);
                    }
                    Finish(std::move(t));
                    break;
                }
            }
            // Sleeps until a socket is ready, a wake-up comes or a second has passed.
            api_.multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // What still runs at the stop is taken down here, before the destructor cleans up the
        // multi handle. Requests still in `incoming_` own no libcurl objects and go with the
        // queue.
        for (auto& t : running_) {
            t->response = HttpResponse{0, {}, "stopped"};
            api_.multi_remove_handle(multi_, t->easy);
            api_.easy_cleanup(t->easy);
            t->easy = nullptr;
            api_.slist_free_all(t->headers);
        }
        running_.clear();
    }

    const Curl& api_;
    // Set before the worker starts and not changed afterwards, so both threads read it without the
    // lock.
    CURLM* multi_ = nullptr;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> incoming_;          // guarded by mutex_
    std::vector<std::pair<uint64_t, HttpResponse>> answers_;  // guarded by mutex_
    std::vector<std::unique_ptr<Transfer>> running_;          // the worker's own
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace sb::online
