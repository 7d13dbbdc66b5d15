// The promoted apps of the menu's promotion: package identifiers and their pictures, painted by
// code once per process.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace sb::content {

struct PromoApp {
    std::string packageId;
    std::string title;
    Sprite sprite;
};

// Built at first use; lives as long as the program.
const std::vector<PromoApp>& PromoApps();

}  // namespace sb::content
