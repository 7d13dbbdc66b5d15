// The simulated native share sheet. On the desktop it opens the shared file with the desktop's
// opener; headless it only records the request. It shares files of the data folder only, and
// writes nothing. The result arrives on the main thread at the next frame boundary.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/share.h"
#include "sdk/frame_pump.h"

namespace sb::sdk {

class SimShareSheet final : public ShareSheet, public FrameClient {
public:
    SimShareSheet(World& world, std::string dataFolder, bool openOnDesktop);
    ~SimShareSheet() override;

    void Share(const ShareRequest& request, InplaceFunction<void(ShareResult)> done = nullptr) override;
    // The files shared so far, resolved paths in order.
    const std::vector<std::string>& shared() const { return shared_; }

    void OnFrameBoundary(World& world) override;

private:
    std::string dataFolder_;
    bool open_;
    std::vector<std::string> shared_;
    std::vector<std::pair<InplaceFunction<void(ShareResult)>, ShareResult>> results_, delivering_;
};

}  // namespace sb::sdk
