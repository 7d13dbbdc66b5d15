// Builders for the HUD overlays: "Score" with the score text and the best under it, and the tap hint.
#pragma once

#include "characters/ScoreOverlay.h"
#include "content/screens_ui.h"

namespace sb::content::screens {

// The overlay "Score": a badge at the top right with the score (GTextScore) that pops, and the
// best score under it (GTextTrackBest and GTextColorTrackBest). Hidden until shown.
ScoreOverlay& ScoreBadge(World& w, GStateManager& manager);
// The overlay "TouchToStart": a tag near the bottom with the tap hint. Hidden until shown.
GOverlay& TapHint(World& w, GStateManager& manager, std::string_view text);

}  // namespace sb::content::screens
