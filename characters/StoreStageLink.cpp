/*
 * Switches the stage off with this component; without a stage, nothing happens.
 */
#include "characters/StoreStageLink.h"

void StoreStageLink::OnDisabled() {
    if (stage) stage->SetActive(false);
}
