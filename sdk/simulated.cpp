/*
 * Builds the four simulated clients from one configuration, installs them once all exist, and on
 * destruction uninstalls those still current.
 */
#include "sdk/simulated.h"

namespace sb::sdk {

Simulated::Simulated(World& world, const SdkConfig& config, bool desktop) {
    const std::string& data = world.app().persistentDataPath();
    ads_ = std::make_unique<AdsNetwork>(world, config.ads);
    // Without a data folder the path stays empty instead of becoming /leaderboard.db at the root.
    games_ = std::make_unique<SimGameServices>(world, data.empty() ? std::string() : data + "/" + kLeaderboardFile);
    share_ = std::make_unique<SimShareSheet>(world, data, desktop);
    ServicesConfig services;
    services.available = config.services;
    services.fetch = config.fetch;
    services.messages = config.push;
    // Gives the services a seed that differs from the ads' seed but still follows from it, so runs
    // repeat.
    services.seed = config.ads.seed ^ 0x9e3779b97f4a7c15ull;
    services_ = std::make_unique<SimMobileServices>(world, std::move(services));
    InstallMobileServices(services_.get());
    InstallAds(ads_.get());
    InstallGameServices(games_.get());
    InstallShareSheet(share_.get());
}

Simulated::~Simulated() {
    if (&sb::ads() == ads_.get()) InstallAds(nullptr);
    if (&sb::gameServices() == games_.get()) InstallGameServices(nullptr);
    if (&sb::shareSheet() == share_.get()) InstallShareSheet(nullptr);
    if (&sb::mobileServices() == services_.get()) InstallMobileServices(nullptr);
}

}  // namespace sb::sdk
