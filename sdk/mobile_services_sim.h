// The simulated mobile services: the dependency check, push messaging (a registration token,
// the messages of a push file, the permission request) and remote configuration (defaults, a
// fetch that succeeds, fails, is throttled, is slow, stays pending or fails as invalid, activation).
//
// Each task's work is done on the client's worker thread once its time has come, and its
// completion is delivered on the main thread at the frame boundary where it fell due; times are
// the world's real (unscaled) time, so a headless run is deterministic. Without threads (the web
// build) the work runs on the main thread at the same boundary.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/mobile_services.h"
#include "sdk/frame_pump.h"
#include "sdk/sdk_config.h"

namespace sb::sdk {

struct ServicesConfig {
    bool available = true;
    FetchOutcome fetch = FetchOutcome::Ok;
    double checkSeconds = 0.05;  // how long the dependency check takes (a look at the device)
    double answerSeconds = 0.2;  // how long the other tasks take (a round trip to a server)
    double slowSeconds = 5;      // how long a slow fetch takes
    std::vector<ScheduledPush> messages;
    bool threaded = true;
    uint64_t seed = 1;  // the registration token is drawn from it
};

class SimMobileServices final : public MobileServices, public FrameClient {
public:
    SimMobileServices(World& world, ServicesConfig config);
    ~SimMobileServices() override;

    void CheckDependencies(InplaceFunction<void(TaskOutcome, DependencyStatus)> done) override;
    PushMessaging& messaging() override;
    RemoteConfig& remoteConfig() override;

    // The registration token issued to this installation (tests check it never reaches the log).
    const std::string& token() const { return token_; }

    void OnFrameBoundary(World& world) override;

    class Messaging;
    class Config;

private:
    friend class Messaging;
    friend class Config;
    struct Job {
        double at;
        std::function<void()> work;     // on the worker
        std::function<void()> deliver;  // then on the main thread
    };
    double Now() const;
    void Submit(double delay, std::function<void()> work, std::function<void()> deliver);
    void RunOnWorker(std::vector<Job>& batch);
    void WorkerLoop();

    ServicesConfig config_;
    std::string token_;
    std::unique_ptr<Messaging> messaging_;
    std::unique_ptr<Config> remote_;
    std::vector<Job> pending_;
    std::vector<Job> batch_;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<Job>* work_ = nullptr;  // the batch the worker is asked to run
    bool stop_ = false;
};

}  // namespace sb::sdk
