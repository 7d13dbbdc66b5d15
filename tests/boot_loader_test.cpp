// The boot loader over the simulated mobile services: when the game scene becomes active, what
// it logs for each fetch outcome and push message, and that the registration token never reaches
// the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "platform/engine.h"
#include "sdk/mobile_services_sim.h"
#include "services/GLoading.h"

namespace {

// One simulated frame. A window such as 2.0 to 2.05 s below therefore allows three frames of
// delay.
constexpr double kFrame = 1.0 / 60.0;

// One start-up in miniature: a Boot scene holding the loader, a sliced Next scene to load,
// simulated services and a captured log. The constructor only prepares these; frames pass when a
// test calls Run.
struct Boot {
    std::unique_ptr<sb::World> world = std::make_unique<sb::World>();
    std::unique_ptr<sb::sdk::SimMobileServices> services;
    std::vector<std::string> log;
    // Starts at -1, so a scene that never activates fails the lower bounds checked below.
    double activatedAt = -1;  // game time when the next scene became active

    Boot(sb::sdk::ServicesConfig config, float duration) {
        sb::Log::SetQuiet(true);
        sb::Log::SetSink([this](sb::Log::Level level, std::string_view line) {
            const char* tag = level == sb::Log::Level::Info ? "I " : level == sb::Log::Level::Warning ? "W " : "E ";
            log.push_back(tag + std::string(line));
        });
        services = std::make_unique<sb::sdk::SimMobileServices>(*world, std::move(config));
        sb::InstallMobileServices(services.get());
        world->RegisterScene("Boot", [duration](sb::World& w, sb::Scene&) {
            GLoading& l = w.CreateObject("GLoading").AddComponent<GLoading>();
            l.m_NextLevel = "Next";
            l.m_Duration = duration;
        });
        // Yields 1/3, 2/3 and 1 with one object per slice, so the load passes through partial
        // progress instead of finishing in one step.
        world->RegisterSlicedScene("Next", [](sb::World& w, sb::Scene&) -> sb::SceneSlices {
            for (int i = 0; i < 3; ++i) {
                w.CreateObject("Part");
                co_yield (i + 1) / 3.0f;
            }
        });
        world->LoadScene("Boot");
    }
    ~Boot() {
        // The world goes first, while the services are still alive and installed. Left to member
        // order, the services would be destroyed before the world.
        world.reset();
        sb::InstallMobileServices(nullptr);
        // The sink holds this object's address and writes to its log, so it has to be removed
        // before the members are destroyed.
        sb::Log::SetSink(nullptr);
    }
    // Runs until the next scene is active (or `seconds` have passed).
    void Run(double seconds) {
        // The loop does not stop at activation: it goes on for the whole time and keeps only the
        // first activation time. Tests rely on this for pushes that arrive later, and a second
        // call continues from where the first one ended.
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            sb::InputFeed(world->input()).BeginFrame();
            world->Frame(kFrame);
            if (activatedAt < 0 && world->activeScene().name() == "Next") activatedAt = world->time().time;
        }
    }
    // Compares whole entries, level tag included; a matching prefix is not enough.
    bool Logged(const std::string& line) const {
        for (const std::string& l : log)
            if (l == line) return true;
        return false;
    }
};

TEST(BootLoader, ActivationWaitsForTheLoadTheServicesAndTheMinimumTime) {
    // Each row makes a different condition the last to be met. The first pairs unavailable
    // services with a slow fetch: if the loader waited for that fetch, activation would come after
    // 5 s, as in the third row, and miss the 2.05 limit.
    struct Case {
        const char* what;
        bool available;
        sb::sdk::FetchOutcome fetch;
        float duration;
        double from, to;  // seconds of game time
    };
    using F = sb::sdk::FetchOutcome;
    // Both modes must meet the same game-time windows, so the loader may not depend on where the
    // services do their work.
    for (const bool threaded : {true, false})
        for (const Case c : {Case{"services unavailable: no fetch is waited for", false, F::Slow, 2, 2.0, 2.05},
                             Case{"everything ready after 0.5 s", true, F::Ok, 2, 2.0, 2.05},
                             Case{"a slow fetch outlasts the minimum time", true, F::Slow, 1, 5.05, 5.15},
                             Case{"a failed fetch still counts as done", true, F::Fail, 0, 0.25, 0.32}}) {
            sb::sdk::ServicesConfig config;
            config.available = c.available;
            config.fetch = c.fetch;
            config.threaded = threaded;
            Boot boot(config, c.duration);
            // Long enough for the latest window, which closes at 5.15 s.
            boot.Run(7);
            EXPECT_GE(boot.activatedAt, c.from) << c.what << (threaded ? "" : ", same thread");
            EXPECT_LE(boot.activatedAt, c.to) << c.what << (threaded ? "" : ", same thread");
            EXPECT_EQ(boot.world->FindObject("GLoading"), nullptr) << "the loading scene went away";
        }
}

TEST(BootLoader, LogsEachFetchOutcomeAndTheEndOfEverySetUp) {
    struct Case {
        sb::sdk::FetchOutcome fetch;
        const char* prefix;  // of the fetch line; none for a failure without a line
    };
    using F = sb::sdk::FetchOutcome;
    for (const Case c :
         {Case{F::Ok, "I GRemoteConfig - Remote data loaded and ready (last fetch time 20"},
          Case{F::Fail, "E GRemoteConfig - Fetch failed for unknown reason"},
          Case{F::Throttled, "E GRemoteConfig - Fetch throttled until 20"},
          Case{F::Pending, "W GRemoteConfig - Latest Fetch call still pending."}, Case{F::Invalid, nullptr}}) {
        sb::sdk::ServicesConfig config;
        config.fetch = c.fetch;
        Boot boot(config, 0);
        boot.Run(1);
        std::vector<std::string> lines;
        // Collects the loader's and the configuration's lines in order. A line that starts with
        // the expected prefix is cut down to it, so the rest of its time stamp is not compared,
        // while an unexpected line stays whole and breaks the equality below.
        for (const std::string& l : boot.log)
            if (l.find("GLoading") != std::string::npos || l.find("GRemoteConfig") != std::string::npos)
                lines.push_back(c.prefix && l.rfind(c.prefix, 0) == 0 ? c.prefix : l);
        std::vector<std::string> expected{"I GLoading - Resolving mobile services dependencies succeeded: Available",
                                          "I GLoading - Push messaging set-up finished",
                                          "I GLoading - Remote configuration set-up finished"};
        // The fetch line belongs between the two "finished" lines, hence index 2. The Invalid case
        // adds nothing, so exactly three lines must appear.
        if (c.prefix) expected.insert(expected.begin() + 2, c.prefix);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(boot.services->remoteConfig().info().lastFetchStatus == sb::FetchStatus::Success, c.fetch == F::Ok);
    }
    sb::sdk::ServicesConfig unavailable;
    unavailable.available = false;
    Boot off(unavailable, 0);
    off.Run(1);
    EXPECT_TRUE(off.Logged("E GLoading - Could not resolve all mobile services dependencies: UnavailableDisabled"));
    EXPECT_FALSE(off.Logged("I GLoading - Push messaging set-up finished"));
}

// A client whose dependency check ends without a status; messaging and remote configuration are
// the simulated ones.
class FaultingCheck final : public sb::MobileServices {
public:
    explicit FaultingCheck(sb::MobileServices& inner) : inner_(inner) {}
    // Answers before returning, so the loader has to cope with a result that arrives inside its
    // own call. Passing Available catches a loader that reads the status without looking at the
    // outcome: it would go on to set up messaging.
    void CheckDependencies(sb::InplaceFunction<void(sb::TaskOutcome, sb::DependencyStatus)> done) override {
        done(sb::TaskOutcome::Faulted, sb::DependencyStatus::Available);  // the status means nothing here
    }
    sb::PushMessaging& messaging() override { return inner_.messaging(); }
    sb::RemoteConfig& remoteConfig() override { return inner_.remoteConfig(); }

private:
    // Not owned; the wrapped client must outlive this one.
    sb::MobileServices& inner_;
};

TEST(BootLoader, ACheckThatEndsWithoutAStatusStillReachesTheGame) {
    Boot boot({}, 0.5f);
    FaultingCheck faulting(*boot.services);
    // Swapped in after the constructor but before the first frame, which is early enough because
    // the loader asks for its check during Run.
    sb::InstallMobileServices(&faulting);
    boot.Run(1);
    // `faulting` is destroyed before `boot`, so the simulated client is put back first; otherwise
    // the world would be torn down with a dangling client installed.
    sb::InstallMobileServices(boot.services.get());
    EXPECT_GE(boot.activatedAt, 0.5);
    EXPECT_LE(boot.activatedAt, 0.55);
    EXPECT_TRUE(boot.Logged("E GLoading - Could not resolve all mobile services dependencies: the check failed"));
    EXPECT_FALSE(boot.Logged("I GLoading - Push messaging set-up finished"));
}

TEST(BootLoader, PushMessagesAreLoggedLineByLine) {
    sb::PushMessage full;
    full.notification = sb::PushNotification{"Sale", "Skins half price"};
    full.data = {{"skin", "12"}, {"until", "friday"}};
    // Has no notification and no data, so the text must leave out the title, body and data lines
    // instead of printing them empty.
    sb::PushMessage bare;
    bare.from = "/topics/news";
    bare.link = "https://example.org/news";
    EXPECT_EQ(GLoading::MessageText(full),
              "GPushNotification - Received a new message\ntitle: Sale\nbody: Skins half price\ndata:\n  skin: 12\n"
              "  until: friday\n");
    EXPECT_EQ(GLoading::MessageText(bare),
              "GPushNotification - Received a new message\nfrom: /topics/news\nlink: https://example.org/news\n");

    // Delivered by the client after messaging is set up, at the time the push file names.
    sb::sdk::ServicesConfig config;
    config.messages = {{2.0, full}};
    Boot boot(config, 0);
    std::string written;  // one entry, its lines after the first indented
    sb::Log::EscapeControls(GLoading::MessageText(full), written);
    // Each line after the first gains four spaces, so the data lines go from two to six, and the
    // final line break is dropped.
    EXPECT_EQ(written,
              "GPushNotification - Received a new message\n    title: Sale\n    body: Skins half price\n    data:\n"
              "      skin: 12\n      until: friday");
    // The push is due at 2.0 s, so the two runs look on either side of it: no entry after 1.5 s,
    // one after 3 s.
    boot.Run(1.5);
    EXPECT_FALSE(boot.Logged("I " + written));
    boot.Run(1.5);
    EXPECT_TRUE(boot.Logged("I " + written));
}

// The client's own token, then the push file's at its time (a line with only a token is no
// message): each arrival is logged, no token's text is.
TEST(BootLoader, RegistrationTokensArriveAndNeverReachTheLog) {
    sb::sdk::ServicesConfig config;
    sb::sdk::ScheduledPush fromFile;
    fromFile.after = 1.5;
    fromFile.hasMessage = false;
    fromFile.token = "pushfiletoken-4f1c9a7e2b8d";
    config.messages = {fromFile};
    Boot boot(config, 0);
    const auto arrivals = [&boot] {
        return std::count(boot.log.begin(), boot.log.end(), "I GPushNotification - Received Registration Token");
    };
    // After 1 s only the client's own token has arrived; the file's follows at 1.5 s and makes the
    // count two after the second run.
    boot.Run(1);
    EXPECT_EQ(arrivals(), 1);
    boot.Run(1);
    EXPECT_EQ(arrivals(), 2);
    const std::string& token = boot.services->token();
    // Guards the search below, which would pass without checking anything if the token were
    // shorter than eight characters.
    ASSERT_GE(token.size(), 100u);
    for (const std::string& line : boot.log) {
        EXPECT_EQ(line.find("Received a new message"), std::string::npos) << line;
        // Looks for pieces of a token as well as the whole: eight characters starting at every
        // fourth position. The 26-character file token gives starts 0, 4, 8, 12 and 16. Any
        // unbroken run of 11 token characters contains one complete piece, so a shortened token in
        // the log is caught too.
        for (const std::string& t : {token, fromFile.token})
            for (std::size_t i = 0; i + 8 <= t.size(); i += 4)
                EXPECT_EQ(line.find(t.substr(i, 8)), std::string::npos) << line;
    }
}

}  // namespace
