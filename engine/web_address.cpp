/*
 * Turns a link into an address the desktop may open, or refuses it. OpenOnDesktop asks
 * DesktopAddressFor, which decodes a file URL, resolves it and checks it against the data folder;
 * whatever is not a readable file URL goes to WebAddressFor's prefixes and store table. No state
 * is kept between calls, and `out` is written only on success.
 */
#include "engine/web_address.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include "platform/engine/log.h"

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

// substr clamps to the length of `s`, so a shorter string compares unequal. Case counts.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a "file:///..." URL with its escapes decoded; false for another host, a bad escape
// or a control character (decoded or not).
bool FilePathOf(std::string_view url, std::string& path) {
    constexpr std::string_view kScheme = "file://";
    if (!StartsWith(url, kScheme) || url.size() <= kScheme.size() || url[kScheme.size()] != '/') return false;
    path.clear();
    for (std::size_t i = kScheme.size(); i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c == '%') {
            // The bound needs both digits present, and `lo` is read only after a valid `hi`. "%41"
            // gives 4 * 16 + 1 = 65, the letter A.
            const int hi = i + 2 < url.size() ? HexValue(url[i + 1]) : -1;
            const int lo = hi >= 0 ? HexValue(url[i + 2]) : -1;
            if (lo < 0) return false;
            c = static_cast<unsigned char>(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so "%00" is refused too: a zero byte would cut the path short at
        // c_str() in Resolve.
        if (c < ' ' || c == 0x7f) return false;
        path += static_cast<char>(c);
    }
    return true;
}

// The canonical path of an existing file or folder, or empty.
std::string Resolve(const std::string& path) {
    // With a null buffer realpath allocates the result by malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&free)> p(realpath(path.c_str(), nullptr), &free);
    return p ? std::string(p.get()) : std::string();
}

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

std::string FileUrl(const std::string& path) {
    std::string url = "file://";
    // Unsigned matters: byte 0xC3 prints as "%C3", where a negative char would be widened to eight
    // digits.
    for (const unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            url += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        }
    }
    return url;
}

bool DesktopAddressFor(std::string_view url, const std::string& dataFolder, std::string& out) {
    std::string path;
    if (!FilePathOf(url, path)) return WebAddressFor(url, out);
    if (dataFolder.empty()) return false;
    // Both sides are resolved first, so ".." or a symbolic link cannot pass the prefix test below
    // and still lead outside.
    const std::string file = Resolve(path);
    const std::string folder = Resolve(dataFolder);
    // With folder "/d/app" (6 characters), "/d/app/x" passes: 8 > 7, the first 6 match and index 6
    // is '/'. "/d/application" has 'l' there and is refused.
    if (file.empty() || folder.empty() || file.size() <= folder.size() + 1 || file.compare(0, folder.size(), folder) ||
        file[folder.size()] != '/')
        return false;
    struct stat st;
    // Folders and devices are refused here.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = FileUrl(file);
    return true;
}

void OpenOnDesktop(std::string_view url, const std::string& dataFolder,
                   const InplaceFunction<void(const std::string&)>& launch) {
    std::string address;
    if (!DesktopAddressFor(url, dataFolder, address)) {
        Log::Warning("Nothing to open for " + std::string(url) +
                     " (the desktop opens web pages, store links and files of the data folder)");
        return;
    }
    launch(address);
}

}  // namespace sb
