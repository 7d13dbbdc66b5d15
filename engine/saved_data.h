// Tells whoever keeps the data folder that a file in it was written completely. Files there are
// written whole and renamed into place; a backend whose storage needs an explicit flush to be
// kept across a restart (the browser's, backed by its database) listens here and flushes after
// every finished save. The desktop installs no listener.
#pragma once

#include "platform/function.h"

namespace sb {

// Installs the listener (none removes it). Main thread.
void SetSavedDataListener(InplaceFunction<void()> listener);
// Called after a file in the data folder was completely written (the preferences store, the
// share picture, the leaderboard's database).
void NotifySavedData();

}  // namespace sb
