// The simulated mobile SDKs of one program run, made from the settings and installed as the
// platform's clients for as long as this object lives. Make it after the world and drop it after
// the world's scenes are gone: the game's components hold objects of these clients.
#pragma once

#include <memory>

#include "platform/engine.h"
#include "sdk/ads_network.h"
#include "sdk/game_services_sim.h"
#include "sdk/mobile_services_sim.h"
#include "sdk/sdk_config.h"
#include "sdk/share_sheet_sim.h"

namespace sb::sdk {

class Simulated {
public:
    // `desktop`: shared files open with the desktop's opener (headless they are only recorded).
    Simulated(World& world, const SdkConfig& config, bool desktop);
    ~Simulated();
    Simulated(const Simulated&) = delete;
    Simulated& operator=(const Simulated&) = delete;

    AdsNetwork& adsNetwork() { return *ads_; }
    SimGameServices& gameServices() { return *games_; }
    SimShareSheet& shareSheet() { return *share_; }
    SimMobileServices& mobileServices() { return *services_; }

    // The leaderboard database's name inside the data folder.
    static constexpr const char* kLeaderboardFile = "leaderboard.db";

private:
    std::unique_ptr<AdsNetwork> ads_;
    std::unique_ptr<SimGameServices> games_;
    std::unique_ptr<SimShareSheet> share_;
    std::unique_ptr<SimMobileServices> services_;
};

}  // namespace sb::sdk
