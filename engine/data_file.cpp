/*
 * Reads and replaces whole files through POSIX descriptors. Reading goes through one opener that
 * checks the file type, then a loop that gathers chunks up to the caller's limit. Replacing fills
 * a newly created sibling file and renames it over the target only once every earlier step has
 * succeeded. Errors travel in errno, so it is saved or set around cleanup calls that could
 * overwrite it.
 */
#include "engine/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sb {

int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // Checks the open descriptor, not the path, so the file checked is the file read even if the
    // name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, 0);
    return fd;
}

ReadOutcome ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out) {
    out.clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return errno == ENOENT ? ReadOutcome::Missing : errno == EINVAL ? ReadOutcome::NotRegular : ReadOutcome::Failed;
    char buffer[16384];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return ReadOutcome::Failed;
        }
        if (r == 0) break;
        // Exactly maxBytes is accepted. With a limit of 20000, a 20001-byte file read in full
        // chunks adds 16384 bytes, then is refused at the next 3617.
        if (out.size() + static_cast<std::size_t>(r) > maxBytes) {
            ::close(fd);
            return ReadOutcome::TooLarge;
        }
        out.append(buffer, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return ReadOutcome::Ok;
}

int CreateFreshFile(const std::string& path, mode_t mode) {
    // The second attempt follows the unlink; if the name is taken again by then, the call fails
    // with EEXIST instead of looping.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST || attempt > 0) return fd;
        // Unlinking removes the name itself, never what a link there points to; a folder stays
        // (and the creation fails).
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            errno = EEXIST;
            return -1;
        }
    }
    return -1;
}

bool ReplaceFile(const std::string& path, const void* bytes, std::size_t size, bool sync, const char** step,
                 mode_t mode) {
    const std::string temp = path + ".tmp";
    const char* failed = nullptr;
    int err = 0;
    const int fd = CreateFreshFile(temp, mode);
    if (fd < 0) {
        failed = "create";
        err = errno;
    } else {
        const auto* p = static_cast<const char*>(bytes);
        // A write may take only part of the data, so each pass continues from done; size 0 leaves
        // an empty file.
        for (std::size_t done = 0; done < size;) {
            const ssize_t w = ::write(fd, p + done, size - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                failed = "write";
                err = errno;
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        // Syncing before the rename keeps the target name from pointing at data not yet flushed.
        if (!failed && sync && ::fsync(fd) != 0) {
            failed = "sync";
            err = errno;
        }
        if (::close(fd) != 0 && !failed) {
            failed = "close";
            err = errno;
        }
        if (!failed && ::rename(temp.c_str(), path.c_str()) != 0) {
            failed = "rename";
            err = errno;
        }
        if (failed) ::unlink(temp.c_str());
    }
    if (step) *step = failed;
    // The unlink above may have changed errno, so the first failure's code is put back.
    if (failed) errno = err;
    return !failed;
}

}  // namespace sb
