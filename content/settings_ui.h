// Builders for the setting buttons and click feedback: a round sound toggle and a vibration
// toggle, each with its two icons, and the click sound that any pressable object can carry.
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "screens/GButton.h"

namespace sb::content::settings {

// Gives `go` the UI confirm click with its light tap on pointer down.
void AddClickSound(GameObject& go);

// A square switch at `position` (centre anchors), `size` wide, sinking onto `shadow`.
struct ToggleSpec {
    std::string_view name{};
    Vector2 position{};
    float size = 0;
    Color color{};
    Color shadow{};
};
// A switch that flips the mute switch; it shows a speaker, crossed out while muted, and clicks.
GButton& SoundToggle(World& w, Transform& parent, const ToggleSpec& spec);
// The same for vibration: a bell, crossed out while vibration is off.
GButton& VibrateToggle(World& w, Transform& parent, const ToggleSpec& spec);

}  // namespace sb::content::settings
