/*
 * Quits the application when the player confirms the popup.
 */
#include "screens/Exit.h"

void Exit::OnButtonYes() { world().app().Quit(); }
