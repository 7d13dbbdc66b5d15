/*
 * Holds one global callback and calls it on each notification, if set.
 */
#include "engine/saved_data.h"

namespace sb {

namespace {
InplaceFunction<void()> g_listener;
}

void SetSavedDataListener(InplaceFunction<void()> listener) { g_listener = std::move(listener); }

void NotifySavedData() {
    if (g_listener) g_listener();
}

}  // namespace sb
