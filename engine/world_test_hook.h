// The one way tests and benchmarks reach a world's engine side: what a backend would set, what the
// UI system publishes, and the counts that show nothing leaks. Tests and benchmarks only.
#pragma once

#include <cstddef>

#include "engine/world_internals.h"

namespace sb {

class UiDrawList;

struct WorldTestHook {
    // Stands in for a backend: `backend` draws and presents the frames (none: headless).
    static void SetBackend(World& w, Backend* backend) { InternalsOf(w).services().SetBackend(backend); }
    // Asks for the UI draw list to be built every frame, as a drawing backend does.
    static void WantUiDrawList(World& w) { InternalsOf(w).services().WantUiDrawList(true); }
    // The UI draw list of the last frame (none before the UI system exists).
    static const UiDrawList* UiDrawListOf(World& w) { return InternalsOf(w).services().uiDrawList(); }
    // Puts `list` in the place of the UI system's draw list, for a backend to draw; none withdraws it.
    static void ShowUiDrawList(World& w, const UiDrawList* list) { InternalsOf(w).services().PublishUiDrawList(list); }
    // How far the frame lies between the last two physics states.
    static float PhysicsAlpha(World& w) { return InternalsOf(w).physicsClock().alpha(); }
    // The routines running, and the routine slots ever made (free ones included).
    static std::size_t RunningRoutines(World& w) { return InternalsOf(w).scheduler().running(); }
    static std::size_t RoutineSlots(World& w) { return InternalsOf(w).scheduler().slotCount(); }
};

}  // namespace sb
