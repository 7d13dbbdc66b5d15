/*
 * Switches an element's object on or off by two optional conditions, which must both hold when in
 * use.
 */
#include "screens/DisableMenuElement.h"

#include "characters/PlayerManager.h"
#include "screens/GTracker.h"

void DisableMenuElement::Check() { gameObject().SetActive(CheckCondition()); }

bool DisableMenuElement::CheckCondition() const {
    if (useFirstLauch && GTracker::reachEndscreen != isFirstLauch) return false;
    if (!useNewUser) return true;
    const PlayerManager* pm = PlayerManager::instance();
    // Without a player manager the player counts as new.
    const bool newUser = pm ? pm->isNewUser() : true;
    return newUser != isNewUser;
}
