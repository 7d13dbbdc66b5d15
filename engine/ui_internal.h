// The engine side of the UI system, kept out of the game-facing platform/ui.h: the input phase,
// the draw list and the list of enabled canvases. Engine code only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui_draw.h"
#include "platform/ui.h"

namespace sb {

struct UiInternals {
    // Step 1 of the frame: the frame's pointer events, then its key taps as submits.
    static void ProcessInput(UiSystem& ui) { ui.ProcessInput(); }
    // After the late hooks: every enabled canvas into the draw list.
    static void BuildDrawList(UiSystem& ui) { ui.BuildDrawList(); }
    static UiDrawList& DrawList(UiSystem& ui) { return ui.draw_->list; }
    // Canvases enabled now; a canvas adds and removes itself as it is enabled and disabled.
    static std::vector<Canvas*>& Canvases(UiSystem& ui) { return ui.canvases_; }
    static uint32_t NextCanvasSequence(UiSystem& ui) { return ++ui.canvasSequence_; }
};

}  // namespace sb
