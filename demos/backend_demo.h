// The desktop backend's demo scene: a short switchback track with lit cubes, trees, a spinning
// voxel gem, cubes sinking under the fog plane, world text, a label and a UI panel with an icon.
#pragma once

#include "platform/engine.h"

namespace sb::demos {

// Registers the scene as "backend" (`--demo backend`).
void RegisterBackendDemo(World& world);

// Where the demo's marker cube stands and its colour: the camera looks straight at it.
inline constexpr Vector3 kDemoMarkerPosition{0, 0.5f, 3};
inline constexpr uint32_t kDemoMarkerColor = 0xff5a1f;
// The UI panel at the bottom of the screen (540 x 960 layout) and its colour.
inline constexpr float kDemoPanel[4] = {20, 836, 500, 100};
inline constexpr uint32_t kDemoPanelColor = 0x1d2b3a;

}  // namespace sb::demos
