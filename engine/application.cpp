// The application services: opening URLs.
#include "platform/engine/application.h"
#include "platform/trace.h"

#include <string>

#include "platform/engine/log.h"

namespace sb {

// Records the URL before anything else, then traces and logs it; the opener runs last, and only
// when one is set.
void Application::OpenURL(std::string_view url) {
    openedUrls_.emplace_back(url);
    if (Tracing()) Trace("url.opened", {{"url", url}});
    Log::Info("Open URL " + std::string(url));
    if (opener_) opener_(url);
}

}  // namespace sb
