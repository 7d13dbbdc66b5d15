#include "engine/saved_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/data_file.h"

namespace sb {

namespace {
InplaceFunction<void()> g_listener;
}

void SetSavedDataListener(InplaceFunction<void()> listener) { g_listener = std::move(listener); }

void NotifySavedData() {
    if (g_listener) g_listener();
}

bool SaveFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
    // Written aside under a name created fresh (a link planted there is replaced, never written
    // through), synced, then renamed into place.
    const char* step = nullptr;
    if (!ReplaceFile(path, bytes.data(), bytes.size(), true, &step)) {
        error = "cannot save " + path + " (" + step + ": " + std::strerror(errno) + ")";
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    NotifySavedData();
    return true;
}

}  // namespace sb
