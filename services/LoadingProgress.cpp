/*
 * Scales load progress onto the bar, 0.45 showing half, and empty without a load.
 */
#include "services/LoadingProgress.h"

#include <algorithm>

#include "platform/ui.h"
#include "services/GLoading.h"

void LoadingProgress::OnFrame() {
    if (!loader || !fill) return;
    const sb::SceneLoad* load = loader->load();
    fill->SetFillAmount(load ? std::min(load->progress / 0.9f, 1.0f) : 0.0f);
}
