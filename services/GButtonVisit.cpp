/*
 * Opens the page only if the application object exists and its address is set.
 */
#include "services/GButtonVisit.h"

#include "services/GApplication.h"

void GButtonVisit::Visit() {
    if (const GApplication* app = GApplication::instance())
        if (!app->facebookPage.empty()) world().app().OpenURL(app->facebookPage);
}
