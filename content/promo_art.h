// Pictures painted by code once per process: the promoted apps of the menu's promotion (package
// identifiers and pictures) and a disc for round dials.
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

// A white disc with a soft edge: filled images cut round pieces of it (the continue offer's dial).
const Sprite& DiscSprite();

}  // namespace sb::content
