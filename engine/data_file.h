// Reading and writing the files of the data folder without trusting what sits at their names.
// A reader opens without waiting (a FIFO has no writer to wait for) and takes only a regular
// file of a bounded size. A writer never opens the file it replaces: it writes a temporary
// file created fresh and exclusively (whatever had that name, a link or a file left by a crash,
// is removed first; the creation follows no link) and renames it into place, so a symbolic or
// hard link planted at the name is replaced, never written through.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace sb {

enum class ReadOutcome {
    Ok,
    Missing,     // nothing has that name
    NotRegular,  // a folder, FIFO, device or socket: refused unread
    TooLarge,    // more than the bytes asked for: refused (`out` holds what was read before)
    Failed,      // could not be opened or read (errno says why)
};

// Reads the whole regular file at `path`, at most `maxBytes` of it.
ReadOutcome ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out);

// Opens `path` for reading without waiting, as a regular file only: -1 otherwise, with errno set
// (EINVAL for what is not a regular file). The descriptor is in blocking mode again.
int OpenRegularFile(const std::string& path);

// Creates the file `path` fresh for writing (see above): a descriptor, or -1 with errno set.
int CreateFreshFile(const std::string& path, mode_t mode = 0644);

// Replaces `path` by a file holding `bytes`: written to "<path>.tmp" created fresh, synced to
// disk when `sync` asks for it, then renamed over `path`. False, with errno set and nothing
// left at the temporary name, when a step failed; `step` then names it ("create", "write",
// "sync", "close", "rename"). The new file gets `mode` (less the process's umask).
bool ReplaceFile(const std::string& path, const void* bytes, std::size_t size, bool sync, const char** step = nullptr,
                 mode_t mode = 0644);

}  // namespace sb
