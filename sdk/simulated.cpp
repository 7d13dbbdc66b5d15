#include "sdk/simulated.h"

namespace sb::sdk {

Simulated::Simulated(World& world, const SdkConfig& config) {
    ads_ = std::make_unique<AdsNetwork>(world, config.ads);
    InstallAds(ads_.get());
}

Simulated::~Simulated() {
    if (&sb::ads() == ads_.get()) InstallAds(nullptr);
}

}  // namespace sb::sdk
