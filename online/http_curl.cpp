// The desktop's HTTP: one worker thread drives libcurl's multi interface, so requests run side by
// side and the main thread only hands them over and collects answers under a short lock.
#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "online/http.h"

namespace sb::online {

namespace {

struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool tooLong = false;
};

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
    CurlTransport() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        worker_ = std::thread([this] { Run(); });
    }

    ~CurlTransport() override {
        stop_ = true;
        curl_multi_wakeup(multi_);
        worker_.join();
        curl_multi_cleanup(multi_);
    }

    void Send(uint64_t id, HttpRequest request) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            auto t = std::make_unique<Transfer>();
            t->id = id;
            t->request = std::move(request);
            incoming_.push_back(std::move(t));
        }
        curl_multi_wakeup(multi_);
    }

    void Poll(std::vector<std::pair<uint64_t, HttpResponse>>& out) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto& answer : answers_) out.push_back(std::move(answer));
        answers_.clear();
    }

private:
    void Start(std::unique_ptr<Transfer> t) {
        CURL* e = curl_easy_init();
        if (!e) {
            t->response.error = "cannot start a transfer";
            Finish(std::move(t));
            return;
        }
        t->easy = e;
        const HttpRequest& r = t->request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // Only the web's protocols, and no redirect: the token goes to the configured server only.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, kTimeoutMs);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (r.method == "POST" || r.method == "PUT" || !r.body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        }
        t->headers = curl_slist_append(t->headers, "Accept: application/json");
        t->headers = curl_slist_append(t->headers, "Expect:");  // no 100-continue round trip
        if (!r.body.empty() && !r.contentType.empty())
            t->headers = curl_slist_append(t->headers, ("Content-Type: " + r.contentType).c_str());
        if (!r.bearer.empty())
            t->headers = curl_slist_append(t->headers, ("Authorization: Bearer " + r.bearer).c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            t->response.error = "cannot start a transfer";
            Finish(std::move(t));
            return;
        }
        running_.push_back(std::move(t));
    }

    void Finish(std::unique_ptr<Transfer> t) {
        if (t->easy) {
            curl_multi_remove_handle(multi_, t->easy);
            curl_easy_cleanup(t->easy);
        }
        curl_slist_free_all(t->headers);
        const std::lock_guard<std::mutex> lock(mutex_);
        answers_.emplace_back(t->id, std::move(t->response));
    }

    void Run() {
        while (!stop_) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                fresh.swap(incoming_);
            }
            for (auto& t : fresh) Start(std::move(t));
            int active = 0;
            curl_multi_perform(multi_, &active);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &raw);
                const CURLcode code = m->data.result;
                for (auto it = running_.begin(); it != running_.end(); ++it) {
                    if (it->get() != raw) continue;
                    std::unique_ptr<Transfer> t = std::move(*it);
                    running_.erase(it);
                    if (code == CURLE_OK) {
                        long status = 0;
                        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                        t->response.status = static_cast<int>(status);
                    } else {
                        t->response.status = 0;
                        t->response.body.clear();
                        t->response.error = t->tooLong ? "answer too long" : curl_easy_strerror(code);
                    }
                    Finish(std::move(t));
                    break;
                }
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (auto& t : running_) {
            t->response = HttpResponse{0, {}, "stopped"};
            curl_multi_remove_handle(multi_, t->easy);
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
            curl_slist_free_all(t->headers);
        }
        running_.clear();
    }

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
