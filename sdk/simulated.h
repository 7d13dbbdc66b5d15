// The simulated mobile SDKs of one program run, made from the settings and installed as the
// platform's clients for as long as this object lives. Make it after the world and drop it after
// the world's scenes are gone: the game's components hold objects of these clients.
#pragma once

#include <memory>

#include "platform/engine.h"
#include "sdk/ads_network.h"
#include "sdk/sdk_config.h"

namespace sb::sdk {

class Simulated {
public:
    Simulated(World& world, const SdkConfig& config);
    ~Simulated();
    Simulated(const Simulated&) = delete;
    Simulated& operator=(const Simulated&) = delete;

    AdsNetwork& adsNetwork() { return *ads_; }

private:
    std::unique_ptr<AdsNetwork> ads_;
};

}  // namespace sb::sdk
