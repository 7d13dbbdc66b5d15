// The boot loader of the loading scene: loads the game scene in the background with its
// activation held back, checks the mobile services and sets up push messaging and remote
// configuration, and lets the game scene become active once the load is done, the services are
// ready (or known to be unavailable) and a minimum display time has passed. Writes the services'
// and push-messaging events to the log. Names of fields and operations are the game's design.
// Names fixed by the game's design (keep them letter for letter): GLoading, m_NextLevel, m_Duration, Status,
// IsInitializeMessaging, Initialize, InitializeMessaging, IsInitializeRemoteConfig, InitializeRemoteConfig, IsReady,
// SetupServices, IEInitialize, DestroyMessaging, OnMessageReceived, OnTokenReceived.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/mobile_services.h"

class GLoading : public sb::Component {
public:
    // Editor settings.
    std::string m_NextLevel = "Game";
    float m_Duration = 1;  // seconds of scaled game time before the next scene may become active

    // State of the dependency check: 0 running, 1 dependencies available, 2 unavailable. Written
    // by task completions that may run on a worker thread, polled by the main thread.
    int Status() const { return m_Status.load(); }
    bool IsInitializeMessaging() const { return m_IsInitializeMessaging.load(); }
    bool IsInitializeRemoteConfig() const { return m_IsInitializeRemoteConfig.load(); }

    bool IsReady() const;
    void SetupServices();
    sb::Routine IEInitialize();
    void Initialize();  // not called by the game: IEInitialize makes the same two calls
    void InitializeMessaging();
    void InitializeRemoteConfig();
    void DestroyMessaging();  // not called by the game
    // The messaging handlers use nothing of the component: they stay attached after it is gone.
    static void OnMessageReceived(const sb::PushMessage& e);
    static void OnTokenReceived(std::string_view token);

    // The boot sequence, started when the component first becomes active.
    sb::Routine IELoading();
    // The load of the next scene while it runs (the loading scene's progress bar reads it).
    const sb::SceneLoad* load() const { return m_Load; }

    // The log text of one received message, each line ended by a line break.
    static std::string MessageText(const sb::PushMessage& e);

protected:
    void OnFirstActive() override;

private:
    void OnDependencies(sb::TaskOutcome outcome, sb::DependencyStatus status);
    void OnFetched(sb::TaskOutcome outcome);

    std::atomic<int> m_Status{0};
    std::atomic<bool> m_IsInitializeMessaging{false};
    std::atomic<bool> m_IsInitializeRemoteConfig{false};
    double m_StartTime = 0;
    sb::SceneLoad* m_Load = nullptr;
    sb::PushMessaging::Subscription m_MessageSubscription = 0;
    sb::PushMessaging::Subscription m_TokenSubscription = 0;
};
