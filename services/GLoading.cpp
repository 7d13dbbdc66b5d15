/*
 * Runs the boot as two routines that meet in polled flags. IELoading starts the scene load with
 * activation held back, then SetupServices clears the flags, starts IEInitialize and asks for the
 * dependency check. The check's completion writes m_Status, which releases IEInitialize to set up
 * messaging and remote configuration; messaging raises its flag at once, remote configuration when
 * its fetch is answered. IELoading waits for the load and IsReady, then for the minimum time, and
 * only then lets the scene activate.
 */
#include "services/GLoading.h"

#include <ctime>

namespace {

// Local date and time, "2026-12-24 08:30:00".
std::string DateTimeText(int64_t msSinceEpoch) {
    // The division drops the milliseconds: 1999 becomes second 1.
    const std::time_t t = static_cast<std::time_t>(msSinceEpoch / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

void GLoading::OnFirstActive() { StartRoutine(IELoading()); }

sb::Routine GLoading::IELoading() {
    m_StartTime = world().time().time;
    m_Load = world().LoadSceneAsync(m_NextLevel);
    // From here on the routine decides when the scene may activate; its wait below counts a
    // progress of 0.9 as loaded.
    if (m_Load) m_Load->allowSceneActivation = false;
    SetupServices();
    // The services' set-up has been started before this exit, so it goes on even when there is no
    // scene to wait for.
    if (!m_Load) co_return;  // the unknown name is logged by the engine
    while (m_Load->progress < 0.9f || !IsReady()) co_await sb::NextFrame{};
    while (world().time().time - m_StartTime < m_Duration) co_await sb::NextFrame{};
    m_Load->allowSceneActivation = true;
}

bool GLoading::IsReady() const {
    const int status = m_Status.load();
    // Status 2 is ready by itself: IEInitialize then sets up nothing, so waiting for the two flags
    // would hold the loading scene forever.
    return status == 2 || (status == 1 && m_IsInitializeMessaging.load() && m_IsInitializeRemoteConfig.load());
}

void GLoading::SetupServices() {
    // The flags are cleared before the routine and the check start; cleared later, they could wipe
    // out a result that had already arrived.
    m_Status = 0;
    m_IsInitializeMessaging = false;
    m_IsInitializeRemoteConfig = false;
    StartRoutine(IEInitialize());
    sb::mobileServices().CheckDependencies(
        [this](sb::TaskOutcome outcome, sb::DependencyStatus status) { OnDependencies(outcome, status); });
}

void GLoading::OnDependencies(sb::TaskOutcome outcome, sb::DependencyStatus status) {
    // A check that ended without a status counts as unavailable: the game must still start.
    if (outcome != sb::TaskOutcome::Completed) {
        sb::Log::Error(std::string("GLoading - Could not resolve all mobile services dependencies: the check ") +
                       (outcome == sb::TaskOutcome::Faulted ? "failed" : "was cancelled"));
        m_Status = 2;
        return;
    }
    if (status != sb::DependencyStatus::Available) {
        sb::Log::Error(std::string("GLoading - Could not resolve all mobile services dependencies: ") +
                       sb::DependencyStatusName(status));
        m_Status = 2;
    } else {
        sb::Log::Info(std::string("GLoading - Resolving mobile services dependencies succeeded: ") +
                      sb::DependencyStatusName(status));
        m_Status = 1;
    }
}

// The check may complete on a worker thread, so its completion only stores the status. The set-up
// calls are made from this routine, which polls that status once a frame.
sb::Routine GLoading::IEInitialize() {
    while (m_Status.load() == 0) co_await sb::NextFrame{};
    if (m_Status.load() == 1) {
        InitializeMessaging();
        InitializeRemoteConfig();
    }
}

void GLoading::Initialize() {
    InitializeMessaging();
    InitializeRemoteConfig();
}

void GLoading::InitializeMessaging() {
    sb::PushMessaging& m = sb::mobileServices().messaging();
    m_MessageSubscription = m.SubscribeMessageReceived([](const sb::PushMessage& e) { OnMessageReceived(e); });
    m_TokenSubscription = m.SubscribeTokenReceived([](std::string_view token) { OnTokenReceived(token); });
    m.RequestNotificationPermission();
    // Raised as soon as the calls are made: neither the answer to the permission request nor the
    // arrival of a token is waited for.
    m_IsInitializeMessaging = true;
    sb::Log::Info("GLoading - Push messaging set-up finished");
}

void GLoading::DestroyMessaging() {
    sb::PushMessaging& m = sb::mobileServices().messaging();
    m.Unsubscribe(m_MessageSubscription);
    m.Unsubscribe(m_TokenSubscription);
}

void GLoading::InitializeRemoteConfig() {
    sb::RemoteConfig& rc = sb::mobileServices().remoteConfig();
    rc.SetDefaults({});
    rc.Fetch(0, [this](sb::TaskOutcome outcome) { OnFetched(outcome); });
}

// The outcome argument is not used; what happened is read from the client's own fetch info.
void GLoading::OnFetched(sb::TaskOutcome) {
    sb::RemoteConfig& rc = sb::mobileServices().remoteConfig();
    const sb::FetchInfo info = rc.info();
    switch (info.lastFetchStatus) {
        case sb::FetchStatus::Pending:
            sb::Log::Warning("GRemoteConfig - Latest Fetch call still pending.");
            break;
        case sb::FetchStatus::Failure:
            if (info.lastFetchFailureReason == sb::FetchFailureReason::Throttled)
                sb::Log::Error("GRemoteConfig - Fetch throttled until " + DateTimeText(info.throttledEndTimeMs));
            else if (info.lastFetchFailureReason == sb::FetchFailureReason::Error)
                sb::Log::Error("GRemoteConfig - Fetch failed for unknown reason");
            break;
        case sb::FetchStatus::Success:
            sb::Log::Info("GRemoteConfig - Remote data loaded and ready (last fetch time " +
                          DateTimeText(info.fetchTimeMs) + ").");
            // Fetched values are activated only in this branch, so a failed or pending fetch
            // leaves the active ones as they were.
            rc.ActivateFetched();
            break;
    }
    // Raised for every fetch status, failures included, so that a player without a network still
    // gets past IsReady.
    m_IsInitializeRemoteConfig = true;
    sb::Log::Info("GLoading - Remote configuration set-up finished");
}

std::string GLoading::MessageText(const sb::PushMessage& e) {
    std::string text = "GPushNotification - Received a new message\n";
    // The notification part is optional; a message that carries only data goes straight on to its
    // from, link and data lines.
    if (e.notification) {
        text += "title: " + e.notification->title + "\n";
        text += "body: " + e.notification->body + "\n";
    }
    if (!e.from.empty()) text += "from: " + e.from + "\n";
    if (!e.link.empty()) text += "link: " + e.link + "\n";
    if (!e.data.empty()) {
        text += "data:\n";
        for (const auto& [key, value] : e.data) text += "  " + key + ": " + value + "\n";
    }
    return text;
}

void GLoading::OnMessageReceived(const sb::PushMessage& e) { sb::Log::Info(MessageText(e)); }

// The token is a credential: only its arrival is logged.
void GLoading::OnTokenReceived(std::string_view) { sb::Log::Info("GPushNotification - Received Registration Token"); }
