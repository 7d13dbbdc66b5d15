/*
 * Hangs the timed return on enabling, which recurs at every pool reuse.
 */
#include "run/Decoration.h"

#include "run/TimedReturn.h"

void Decoration::OnEnabled() { timed_return::Schedule(*this, 5.0f); }
