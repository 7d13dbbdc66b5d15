// What draws and presents a frame: the headless backend does nothing, the desktop one draws.
// Engine code only.
#pragma once

#include "platform/engine/gui.h"
#include "platform/engine/render.h"
#include "platform/engine/world.h"

namespace sb {

// What draws and presents a frame. The headless backend does nothing; the desktop one draws.
class Backend {
public:
    virtual ~Backend() = default;
    // Step 5: draw the world, `alpha` in [0, 1] between the last two physics states.
    virtual void Render(World&, float /*alpha*/) {}
    // Step 5, after OnGui: draw the immediate-mode labels.
    virtual void DrawGui(World&, const Gui&) {}
    // Step 6: show the frame.
    virtual void Present(World&) {}
    // Between the end-of-frame routines and Present: copies `rect` (inside the screen) of the
    // drawn frame into `out` (RGB24, already sized to the rectangle, rows top to bottom). False
    // when the backend draws nothing; the capture then shows an empty frame.
    virtual bool ReadScreen(World&, const ScreenRect& /*rect*/, Texture2D& /*out*/) { return false; }
};

}  // namespace sb
