/*
 * Shares a file only if it lies in the data folder, and reports the result later. Share decides at
 * once but queues the callback in results_, for failures too; OnFrameBoundary then delivers it.
 */
#include "sdk/share_sheet_sim.h"

#include <limits.h>
#include <stdlib.h>

#include <memory>

#include "engine/web_address.h"

namespace sb::sdk {

namespace {

// The canonical path of an existing file or folder, or empty.
std::string Resolve(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&free)> p(realpath(path.c_str(), nullptr), &free);
    return p ? std::string(p.get()) : std::string();
}

}  // namespace

SimShareSheet::SimShareSheet(World& world, std::string dataFolder, bool openOnDesktop)
    : dataFolder_(std::move(dataFolder)), open_(openOnDesktop) {
    AttachTo(world);
}

SimShareSheet::~SimShareSheet() {
    if (&shareSheet() == this) InstallShareSheet(nullptr);
}

void SimShareSheet::Share(const ShareRequest& request, InplaceFunction<void(ShareResult)> done) {
    // Only a file that really lies in the data folder (after links are followed) is handed on.
    const std::string file = Resolve(request.filePath);
    const std::string folder = Resolve(dataFolder_);
    ShareResult result = ShareResult::Failed;
    // The character after the prefix must be a slash: with the folder /data, /data/a.png passes,
    // but /database/a.png does not.
    if (file.empty()) {
        Log::Warning("Share sheet: no file " + request.filePath);
    } else if (folder.empty() || file.size() <= folder.size() || file.compare(0, folder.size(), folder) != 0 ||
               file[folder.size()] != '/') {
        Log::Warning("Share sheet: refused " + file + ", which is outside the data folder");
    } else {
        shared_.push_back(file);
        Log::Info("Share sheet: " + file);
        if (open_)
            if (World* w = world()) w->app().OpenURL(FileUrl(file));
        result = ShareResult::Shared;
    }
    results_.emplace_back(std::move(done), result);
}

void SimShareSheet::OnFrameBoundary(World&) {
    // Swapping first lets a callback call Share again: its result goes into results_ for the next
    // boundary, not into the list being walked.
    delivering_.swap(results_);
    for (auto& [done, result] : delivering_)
        if (done) done(result);
    delivering_.clear();
}

}  // namespace sb::sdk
