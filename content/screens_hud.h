// Builders for the HUD: the overlay "Score" with its score text (and the best score under it).
#pragma once

#include "characters/ScoreOverlay.h"
#include "content/screens_ui.h"

namespace sb::content::screens {

// The overlay "Score": a badge at the top right with the score (GTextScore) that pops, and the
// best score under it (GTextTrackBest and GTextColorTrackBest). Hidden until shown.
ScoreOverlay& ScoreBadge(World& w, GStateManager& manager);

}  // namespace sb::content::screens
