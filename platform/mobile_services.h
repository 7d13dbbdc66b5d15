// The mobile services client the game codes against: a dependency check, push messaging and
// remote configuration.
//
// Threads: the completion handlers of the asynchronous tasks (dependency check, fetch, permission
// request) and the push-messaging handlers may run on a worker thread, not on the main thread.
// A handler must only store plain values that the main thread polls (atomics) or write to the
// log; it must not touch scene objects. Without a worker thread a client may complete a task
// inside the call that started it. Everything else is called from the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/function.h"

namespace sb {

// How an asynchronous task ended: with its result, or without one.
enum class TaskOutcome { Completed, Faulted, Cancelled };

// Whether the services can run on this device. Available is the only success.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,        // the services are turned off on the device
    UnavailableInvalid,         // the installed services are broken
    UnavailableMissing,         // not installed
    UnavailablePermission,      // the app may not use them
    UnavailableUpdateRequired,  // installed but too old
    UnavailableUpdating,        // being updated right now
    UnavailableOther,
};
// The status's name as written in logs ("Available", "UnavailableMissing"...).
const char* DependencyStatusName(DependencyStatus status);

// ---------------------------------------------------------------------------------------------
// Push messaging

struct PushNotification {
    std::string title;
    std::string body;
};

struct PushMessage {
    std::optional<PushNotification> notification;           // the part shown to the user, if any
    std::string from;                                       // the sender; may be empty
    std::string link;                                       // empty when the message has none
    std::vector<std::pair<std::string, std::string>> data;  // key and value, in the message's order
};

class PushMessaging {
public:
    using Subscription = uint32_t;
    virtual ~PushMessaging() = default;
    // Handlers may be called on any thread; the message or token is valid during the call only.
    virtual Subscription SubscribeMessageReceived(InplaceFunction<void(const PushMessage&)> handler) = 0;
    virtual Subscription SubscribeTokenReceived(InplaceFunction<void(std::string_view token)> handler) = 0;
    // Detaches either kind of handler; an unknown subscription is ignored.
    virtual void Unsubscribe(Subscription subscription) = 0;
    // Asks the user whether notifications may be shown; `done` (optional) gets the answer, maybe on
    // a worker thread.
    virtual void RequestNotificationPermission(InplaceFunction<void(TaskOutcome, bool granted)> done = nullptr) = 0;
};

// ---------------------------------------------------------------------------------------------
// Remote configuration

enum class FetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

// What is known about the last fetch. Times are milliseconds since the Unix epoch (UTC).
struct FetchInfo {
    FetchStatus lastFetchStatus = FetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;  // meaningful after a failure
    int64_t fetchTimeMs = 0;                                                  // the last successful fetch; 0 before any
    int64_t throttledEndTimeMs = 0;  // no fetch reaches the server before this time
};

class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;
    // The values that hold until fetched values are activated.
    virtual void SetDefaults(const std::map<std::string, std::string>& defaults) = 0;
    // Asks the server for values unless the cached ones are younger than `cacheExpirySeconds`
    // (0: always ask). `done` runs once the fetch ends, with any outcome, maybe on a worker thread.
    virtual void Fetch(double cacheExpirySeconds, InplaceFunction<void(TaskOutcome)> done) = 0;
    // Safe to call from the fetch's completion handler.
    virtual FetchInfo info() const = 0;
    // Makes the fetched values the active ones; false when there was nothing new. Safe to call from
    // the fetch's completion handler.
    virtual bool ActivateFetched() = 0;
    // The active value of `key`, else its default, else empty.
    virtual std::string GetString(std::string_view key) const = 0;
};

// ---------------------------------------------------------------------------------------------

class MobileServices {
public:
    virtual ~MobileServices() = default;
    // Checks (and where possible fixes) what the services need; `done` gets the status, maybe on a
    // worker thread. With an outcome other than Completed the status carries no meaning.
    virtual void CheckDependencies(InplaceFunction<void(TaskOutcome, DependencyStatus)> done) = 0;
    virtual PushMessaging& messaging() = 0;
    virtual RemoteConfig& remoteConfig() = 0;
};

// The installed services client, or the unavailable one when none is installed. Main thread.
MobileServices& mobileServices();
// Installs `client` (not owned; it must outlive its installation) and returns the one it replaces
// (none for the unavailable default); none restores the default.
MobileServices* InstallMobileServices(MobileServices* client);

}  // namespace sb
