/*
 * Runs simulated service tasks as jobs that each carry a due time. The dependency check, Messaging
 * and Config queue through Submit into pending_; OnFrameBoundary takes out the jobs that are due,
 * has RunOnWorker carry out their work parts while the main thread waits, and then calls their
 * deliver parts itself. Because of that wait, pending_ and batch_ have no lock, and mutex_ guards
 * just the handoff through work_ and stop_. Where a job has a result, it travels from work to
 * deliver in a shared_ptr that both closures hold.
 */
#include "sdk/mobile_services_sim.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "engine/out_of_memory.h"

namespace sb::sdk {

namespace {

// Real wall-clock time, not the world's time that schedules the jobs, so the stamps in FetchInfo
// differ from run to run.
int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

class SimMobileServices::Messaging final : public PushMessaging {
public:
    explicit Messaging(SimMobileServices& s) : s_(s) {}

    Subscription SubscribeMessageReceived(InplaceFunction<void(const PushMessage&)> handler) override {
        // Ids start at 1, which leaves 0 free to mark a removed handler. Both handler lists draw
        // from this one counter, so Unsubscribe can search both with a bare id.
        const Subscription id = ++last_;
        messageHandlers_.push_back({id, std::move(handler)});
        if (!messagesScheduled_) {
            // The messages of the push file arrive once a handler listens, each at its time.
            messagesScheduled_ = true;
            // Delays count from the first subscription. A handler added later shares this schedule
            // and misses what was already delivered.
            for (std::size_t i = 0; i < s_.config_.messages.size(); ++i) {
                if (!s_.config_.messages[i].hasMessage) continue;
                s_.Submit(s_.config_.messages[i].after, nullptr, [this, i] {
                    const PushMessage& m = s_.config_.messages[i].message;
                    // The count is taken before the loop, so a handler that subscribes during
                    // delivery first hears the next message.
                    for (std::size_t k = 0, n = messageHandlers_.size(); k < n; ++k)
                        if (messageHandlers_[k].id != 0) messageHandlers_[k].fn(m);
                });
            }
        }
        return id;
    }
    Subscription SubscribeTokenReceived(InplaceFunction<void(std::string_view token)> handler) override {
        const Subscription id = ++last_;
        tokenHandlers_.push_back({id, std::move(handler)});
        if (!tokenScheduled_) {
            tokenScheduled_ = true;
            // The first token takes a server round trip; a handler that subscribes after it was
            // delivered gets only later tokens.
            s_.Submit(s_.config_.answerSeconds, nullptr, [this] { DeliverToken(s_.token_); });
            // Tokens of the push file follow, each at its time, as a refreshed token does.
            for (std::size_t i = 0; i < s_.config_.messages.size(); ++i)
                if (!s_.config_.messages[i].token.empty())
                    s_.Submit(s_.config_.messages[i].after, nullptr,
                              [this, i] { DeliverToken(s_.config_.messages[i].token); });
        }
        return id;
    }
    void Unsubscribe(Subscription subscription) override {
        // The entry stays in place with id 0 instead of being erased, since a handler may
        // unsubscribe while a delivery loop is walking the list by index.
        for (auto& h : messageHandlers_)
            if (h.id == subscription) h.id = 0;
        for (auto& h : tokenHandlers_)
            if (h.id == subscription) h.id = 0;
    }
    void RequestNotificationPermission(InplaceFunction<void(TaskOutcome, bool granted)> done) override {
        s_.Submit(s_.config_.answerSeconds, nullptr, [done = std::move(done)] {
            if (done) done(TaskOutcome::Completed, true);
        });
    }

private:
    void DeliverToken(std::string_view token) {
        for (std::size_t k = 0, n = tokenHandlers_.size(); k < n; ++k)
            if (tokenHandlers_[k].id != 0) tokenHandlers_[k].fn(token);
    }
    template <class F>
    struct Handler {
        Subscription id;
        F fn;
    };
    SimMobileServices& s_;
    Subscription last_ = 0;
    std::vector<Handler<InplaceFunction<void(const PushMessage&)>>> messageHandlers_;
    std::vector<Handler<InplaceFunction<void(std::string_view)>>> tokenHandlers_;
    bool messagesScheduled_ = false;
    bool tokenScheduled_ = false;
};

// Shared between the worker, which completes fetches, and the main thread: under a lock.
class SimMobileServices::Config final : public RemoteConfig {
public:
    explicit Config(SimMobileServices& s) : s_(s) {}

    void SetDefaults(const std::map<std::string, std::string>& defaults) override {
        std::lock_guard<std::mutex> lock(m_);
        defaults_ = defaults;
    }
    // The status turns Pending before the job is queued, so a caller that reads info() right after
    // Fetch sees it. The outcome is captured by value, and the worker fills `result` before the
    // main thread hands it to `done`.
    void Fetch(double, InplaceFunction<void(TaskOutcome)> done) override {
        {
            std::lock_guard<std::mutex> lock(m_);
            info_.lastFetchStatus = FetchStatus::Pending;
        }
        const FetchOutcome outcome = s_.config_.fetch;
        const double delay = outcome == FetchOutcome::Slow ? s_.config_.slowSeconds : s_.config_.answerSeconds;
        auto result = std::make_shared<TaskOutcome>(TaskOutcome::Completed);
        s_.Submit(
            delay,
            [this, outcome, result] {
                std::lock_guard<std::mutex> lock(m_);
                const int64_t now = WallClockMs();
                switch (outcome) {
                    case FetchOutcome::Ok:
                    case FetchOutcome::Slow:
                        info_.lastFetchStatus = FetchStatus::Success;
                        info_.fetchTimeMs = now;
                        // Fetched values wait here, unseen by GetString, until ActivateFetched is
                        // called.
                        fetched_ = {{"welcome_message", "Hello from the simulated server"}};
                        hasFetched_ = true;
                        *result = TaskOutcome::Completed;
                        break;
                    case FetchOutcome::Fail:
                        info_.lastFetchStatus = FetchStatus::Failure;
                        info_.lastFetchFailureReason = FetchFailureReason::Error;
                        *result = TaskOutcome::Faulted;
                        break;
                    case FetchOutcome::Throttled:
                        info_.lastFetchStatus = FetchStatus::Failure;
                        info_.lastFetchFailureReason = FetchFailureReason::Throttled;
                        // One hour in milliseconds: 60 * 60 * 1000 = 3600000.
                        info_.throttledEndTimeMs = now + 60 * 60 * 1000;
                        *result = TaskOutcome::Faulted;
                        break;
                    // The status stays at the Pending that Fetch set, and nothing becomes ready to
                    // activate.
                    case FetchOutcome::Pending:  // the task ends before the fetch's status does
                        *result = TaskOutcome::Completed;
                        break;
                    case FetchOutcome::Invalid:
                        info_.lastFetchStatus = FetchStatus::Failure;
                        info_.lastFetchFailureReason = FetchFailureReason::Invalid;
                        *result = TaskOutcome::Faulted;
                        break;
                }
            },
            [done = std::move(done), result] {
                if (done) done(*result);
            });
    }
    FetchInfo info() const override {
        std::lock_guard<std::mutex> lock(m_);
        return info_;
    }
    // Replaces the whole active set instead of merging into it. True once for each batch of
    // fetched values: a second call with no new fetch returns false and changes nothing.
    bool ActivateFetched() override {
        std::lock_guard<std::mutex> lock(m_);
        if (!hasFetched_) return false;
        active_ = std::move(fetched_);
        // A moved-from map has an unspecified content, so it is emptied explicitly.
        fetched_.clear();
        hasFetched_ = false;
        return true;
    }
    // An activated value wins over a default; a key in neither map gives an empty string.
    std::string GetString(std::string_view key) const override {
        std::lock_guard<std::mutex> lock(m_);
        const std::string k(key);
        if (const auto it = active_.find(k); it != active_.end()) return it->second;
        if (const auto it = defaults_.find(k); it != defaults_.end()) return it->second;
        return {};
    }

private:
    SimMobileServices& s_;
    // Mutable because the const getters lock it too.
    mutable std::mutex m_;
    FetchInfo info_;
    std::map<std::string, std::string> defaults_, fetched_, active_;
    bool hasFetched_ = false;
};

// ---------------------------------------------------------------------------------------------

SimMobileServices::SimMobileServices(World& world, ServicesConfig config) : config_(std::move(config)) {
    Random random(config_.seed);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    // The alphabet holds 10 + 26 + 26 + 2 = 64 characters, so the remainder is at most 63 and
    // never picks the terminating zero.
    for (int i = 0; i < 152; ++i) token_ += kDigits[random.NextU32() % 64];
    messaging_ = std::make_unique<Messaging>(*this);
    remote_ = std::make_unique<Config>(*this);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // This build cannot start threads. With worker_ left unstarted, RunOnWorker does the work
    // inline.
    config_.threaded = false;
#endif
    if (config_.threaded) {
        try {
            worker_ = std::thread([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            OutOfMemory();  // no memory left for the thread's stack
        }
    }
    AttachTo(world);
}

SimMobileServices::~SimMobileServices() {
    // The thread must be joined here: destroying a joinable std::thread terminates the program,
    // and the worker uses mutex_ and wake_. Jobs still in pending_ are dropped without their
    // callbacks being called.
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    // Uninstalls only itself, so services installed in its place stay.
    if (&mobileServices() == this) InstallMobileServices(nullptr);
}

PushMessaging& SimMobileServices::messaging() { return *messaging_; }
RemoteConfig& SimMobileServices::remoteConfig() { return *remote_; }

double SimMobileServices::Now() const {
    const World* w = world();
    return w ? w->time().unscaledTime : 0;
}

// Either part may be null and is then skipped. A slow fetch submitted at time 10 with a delay of 5
// is due at 15 and completes at the first boundary at or after that.
void SimMobileServices::Submit(double delay, std::function<void()> work, std::function<void()> deliver) {
    pending_.push_back({Now() + delay, std::move(work), std::move(deliver)});
}

void SimMobileServices::CheckDependencies(InplaceFunction<void(TaskOutcome, DependencyStatus)> done) {
    auto status = std::make_shared<DependencyStatus>(DependencyStatus::UnavailableOther);
    const bool available = config_.available;
    Submit(
        config_.checkSeconds,
        [status, available] {
            *status = available ? DependencyStatus::Available : DependencyStatus::UnavailableDisabled;
        },
        [done = std::move(done), status] {
            if (done) done(TaskOutcome::Completed, *status);
        });
}

void SimMobileServices::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The predicate covers spurious wakeups as well as a batch or stop request set before the
        // worker began to wait.
        wake_.wait(lock, [this] { return stop_ || work_ != nullptr; });
        if (stop_) return;
        std::vector<Job>& batch = *work_;
        lock.unlock();
        for (Job& j : batch)
            if (j.work) j.work();
        lock.lock();
        // Clearing work_ under the lock releases the main thread and makes the jobs' results
        // visible to it. The batch must not be touched after this.
        work_ = nullptr;
        finished_.notify_one();
    }
}

void SimMobileServices::RunOnWorker(std::vector<Job>& batch) {
    if (!worker_.joinable()) {
        for (Job& j : batch)
            if (j.work) j.work();
        return;
    }
    // The main thread waits for this boundary's work so that a completion always arrives at the
    // boundary where it fell due, on every run.
    std::unique_lock<std::mutex> lock(mutex_);
    // Set under the lock, so the worker cannot check its predicate, miss the change and then sleep
    // through the notification.
    work_ = &batch;
    wake_.notify_one();
    finished_.wait(lock, [this] { return work_ == nullptr; });
}

void SimMobileServices::OnFrameBoundary(World&) {
    const double now = Now();
    batch_.clear();
    // Jobs not yet due are packed to the front in their old order. With due times 1, 5, 2 and now
    // = 3, the jobs for 1 and 2 go to batch_, the one for 5 moves to slot 0, and keep ends at 1.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].at <= now)
            batch_.push_back(std::move(pending_[i]));
        else {
            // Never onto itself: a std::function moved onto itself may come out empty (libc++).
            if (keep != i) pending_[keep] = std::move(pending_[i]);
            ++keep;
        }
    pending_.resize(keep);
    if (batch_.empty()) return;
    // Earlier due times go first when a long frame makes several jobs due at once. The stable sort
    // keeps jobs with equal times in the order they were submitted, so push lines with the same
    // "after" arrive in file order.
    std::stable_sort(batch_.begin(), batch_.end(), [](const Job& a, const Job& b) { return a.at < b.at; });
    RunOnWorker(batch_);
    // Handlers may submit new work: it lands in pending_ for a later boundary.
    std::vector<Job> done;
    done.swap(batch_);
    for (Job& j : done)
        if (j.deliver) j.deliver();
}

}  // namespace sb::sdk
