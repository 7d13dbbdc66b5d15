#include "engine/saved_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sb {

namespace {
InplaceFunction<void()> g_listener;
}

void SetSavedDataListener(InplaceFunction<void()> listener) { g_listener = std::move(listener); }

void NotifySavedData() {
    if (g_listener) g_listener();
}

bool SaveFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
    const std::string temp = path + ".tmp";
    const char* step = nullptr;
    int err = 0;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        step = "create";
        err = errno;
    } else {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                step = "write";
                err = errno;
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        if (!step && ::fsync(fd) != 0) {
            step = "sync";
            err = errno;
        }
        if (::close(fd) != 0 && !step) {
            step = "close";
            err = errno;
        }
        if (!step && ::rename(temp.c_str(), path.c_str()) != 0) {
            step = "rename";
            err = errno;
        }
        if (step) ::unlink(temp.c_str());
    }
    if (step) {
        error = "cannot save " + path + " (" + step + ": " + std::strerror(err) + ")";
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
