// Tells whoever keeps the data folder that a file in it was written completely. Files there are
// written whole and renamed into place; a backend whose storage needs an explicit flush to be
// kept across a restart (the browser's, backed by its database) listens here and flushes after
// every finished save. The desktop installs no listener.
#pragma once

#include <string>
#include <string_view>

#include "platform/function.h"

namespace sb {

// Installs the listener (none removes it). Main thread.
void SetSavedDataListener(InplaceFunction<void()> listener);
// Called after a file in the data folder was completely written (the preferences store, the
// share picture, the leaderboard's database).
void NotifySavedData();

// Replaces the file at `path` crash-safely, as the preferences store is written: a temporary file
// beside it, written whole and synced, renamed over the old one, the folder synced; then
// NotifySavedData. At every moment the path holds the old or the new complete file. False with
// one line in `error` naming the path and the failed step.
bool SaveFileWhole(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace sb
