/*
 * Reads the stored setting afresh for both the icons and the flip, so no copy of it can go stale;
 * a missing value counts as 1, so the first click stores 0.
 */
#include "services/ButtonVibrateSetting.h"

#include "platform/prefs.h"
#include "screens/GButton.h"

void ButtonVibrateSetting::OnCreated() {
    if (GButton* button = GetComponent<GButton>()) button->onClick().Add([this] { ToggleVibrate(); });
}

void ButtonVibrateSetting::OnFirstActive() { Refresh(); }

void ButtonVibrateSetting::Refresh() {
    const bool on = world().prefs().GetInt(kVibrateKey, 1) == 1;
    if (m_VibrateObject) m_VibrateObject->SetActive(on);
    if (m_OffVibrateObject) m_OffVibrateObject->SetActive(!on);
}

void ButtonVibrateSetting::ToggleVibrate() {
    const int v = world().prefs().GetInt(kVibrateKey, 1);
    // A stored value other than 1 counts as off, so it flips to 1.
    world().prefs().SetInt(kVibrateKey, v == 1 ? 0 : 1);
    Refresh();
}
