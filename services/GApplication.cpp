/*
 * Puts the package identifier in place of {0}; until creation the link is empty.
 */
#include "services/GApplication.h"

#include "platform/format.h"

void GApplication::OnCreated() { sb::FormatTo(linkInMarket, kMarketFormat, world().app().identifier()); }
