/*
 * Checks each non-null element on one animation event; other events return false untouched.
 */
#include "screens/MenuElementChecks.h"

#include "screens/DisableMenuElement.h"

bool MenuElementChecks::OnAnimationEvent(std::string_view operation) {
    if (operation != "CheckMenuElements") return false;
    for (DisableMenuElement* e : elements)
        if (e) e->Check();
    return true;
}
