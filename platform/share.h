// The native share sheet the game codes against: hands one file to the device's sharing targets.
//
// `done` runs on the main thread once the sheet closes, possibly inside Share. Without an installed
// share sheet the unavailable one reports failure at once.
#pragma once

#include <string>

#include "platform/function.h"

namespace sb {

struct ShareRequest {
    std::string filePath;  // the one file to share (its type is told by its name)
    std::string subject;   // optional
    std::string text;      // optional
};

enum class ShareResult { Shared, Cancelled, Failed };

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void Share(const ShareRequest& request, InplaceFunction<void(ShareResult)> done = nullptr) = 0;
};

// The installed share sheet, or the unavailable one. Main thread.
ShareSheet& shareSheet();
// Installs `sheet` (not owned; it must outlive its installation) and returns the one it replaces
// (none for the unavailable default); none restores the default.
ShareSheet* InstallShareSheet(ShareSheet* sheet);

}  // namespace sb
