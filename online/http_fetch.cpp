// The web page's HTTP: the browser's fetch. Its callbacks come from the page's event loop between
// frames, on the one thread there is; answers wait in a list until the client collects them at its
// frame boundary.
#include <emscripten/fetch.h>

#include <cstring>

#include "online/http.h"

namespace sb::online {

namespace {

class FetchTransport;

struct Pending {
    FetchTransport* owner = nullptr;
    uint64_t id = 0;
    HttpRequest request;
    std::string authorization;
    std::vector<const char*> headers;
};

class FetchTransport final : public HttpTransport {
public:
    ~FetchTransport() override {
        // Answers that come after the client is gone find no owner.
        for (Pending* p : pending_) p->owner = nullptr;
    }

    void Send(uint64_t id, HttpRequest request) override {
        auto* p = new Pending;  // NOLINT: owned by the browser's fetch until it calls back
        p->owner = this;
        p->id = id;
        p->request = std::move(request);
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, p->request.method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = kTimeoutMs;
        attr.userData = p;
        attr.onsuccess = Done;
        attr.onerror = Done;
        p->headers = {"Accept", "application/json"};
        if (!p->request.body.empty() && !p->request.contentType.empty()) {
            p->headers.push_back("Content-Type");
            p->headers.push_back(p->request.contentType.c_str());
        }
        if (!p->request.bearer.empty()) {
            p->authorization = "Bearer " + p->request.bearer;
            p->headers.push_back("Authorization");
            p->headers.push_back(p->authorization.c_str());
        }
        p->headers.push_back(nullptr);
        attr.requestHeaders = p->headers.data();
        if (!p->request.body.empty()) {
            attr.requestData = p->request.body.data();
            attr.requestDataSize = p->request.body.size();
        }
        pending_.push_back(p);
        emscripten_fetch(&attr, p->request.url.c_str());
    }

    void Poll(std::vector<std::pair<uint64_t, HttpResponse>>& out) override {
        for (auto& answer : answers_) out.push_back(std::move(answer));
        answers_.clear();
    }

private:
    static void Done(emscripten_fetch_t* fetch) {
        auto* p = static_cast<Pending*>(fetch->userData);
        if (FetchTransport* owner = p->owner) {
            HttpResponse r;
            r.status = fetch->status;
            if (r.status == 0) {
                r.error = "no answer";
            } else if (fetch->numBytes > kMaxBody) {
                r.status = 0;
                r.error = "answer too long";
            } else if (fetch->data) {
                r.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            }
            owner->answers_.emplace_back(p->id, std::move(r));
            auto& list = owner->pending_;
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i] == p) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
        }
        emscripten_fetch_close(fetch);
        delete p;  // NOLINT: see Send
    }

    std::vector<Pending*> pending_;
    std::vector<std::pair<uint64_t, HttpResponse>> answers_;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport() { return std::make_unique<FetchTransport>(); }

}  // namespace sb::online
