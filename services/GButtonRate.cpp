#include "services/GButtonRate.h"

#include "screens/GButton.h"
#include "screens/GTracker.h"
#include "services/GApplication.h"

void GButtonRate::OnCreated() {
    if (GButton* b = GetComponent<GButton>()) b->m_OnClick.Add([this] { RateApp(); });
}

void GButtonRate::RateApp() {
    // Stored before the page opens: the player may not come back to the game.
    GTracker::SetPressRateButton(true);
    if (const GApplication* app = GApplication::instance())
        if (!app->linkInMarket.empty()) world().app().OpenURL(app->linkInMarket);
}
