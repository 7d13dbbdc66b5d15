#include "engine/web_address.h"

namespace sb {

namespace {

// A store link's prefix and the web page prefix of the same entry; what follows is kept.
struct StoreMapping {
    std::string_view link;
    std::string_view web;
};
constexpr StoreMapping kStores[] = {
    {"market://details?id=", "https://play.google.com/store/apps/details?id="},
    {"itms-apps://itunes.apple.com/app/id", "https://apps.apple.com/app/id"},
};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool WebAddressFor(std::string_view url, std::string& out) {
    // No control characters or spaces reach the opener.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    if (StartsWith(url, "https://") || StartsWith(url, "http://")) {
        out.assign(url);
        return true;
    }
    for (const StoreMapping& m : kStores)
        if (StartsWith(url, m.link) && url.size() > m.link.size()) {
            out.assign(m.web);
            out.append(url.substr(m.link.size()));
            return true;
        }
    return false;
}

}  // namespace sb
