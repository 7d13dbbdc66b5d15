/*
 * Holds runs waiting to be sent, in memory and, when a folder is set, as one file per run so that
 * they outlast a restart. The list of items is touched only by the calling thread and without the
 * lock. File work goes through a queue to a single writer thread, and the mutex guards what the
 * two share: the queue, the busy and stop flags and the folder name. Opening a folder reads back
 * what earlier sessions left there; after that, adding a run queues a write and removing one
 * queues a deletion, in call order.
 */
#include "online/score_outbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/saved_data.h"
#include "online/leaderboard_api.h"
#include "platform/engine.h"

namespace sb::online {

namespace {

// Each run's file starts with this line, and Open moves aside a file that lacks it, so changing
// the text drops the runs already on players' disks.
constexpr std::string_view kMagic = "switchback-outbox 1\n";

// The newline mixed in between the parts keeps their border in the hash: without it "ab" with "c"
// would hash like "a" with "bc". File names are built from this value, so any change to it makes
// existing files fail Open's key check.
uint64_t Fnv1a(std::string_view a, std::string_view b) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view s) {
        for (char c : s) {
            // The cast matters because plain char is signed on some platforms; sign extension
            // would give bytes above 127 another hash there.
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
    };
    mix(a);
    mix(std::string_view("\n", 1));
    mix(b);
    return h;
}

bool ReadWhole(const std::string& path, std::string& out) {
    // O_NONBLOCK keeps the open from hanging on a FIFO left in the folder, and O_NOFOLLOW refuses
    // a symbolic link. The fstat check then lets only regular files through.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > static_cast<off_t>(ScoreOutbox::kMaxRecord + 256)) {
        ::close(fd);
        return false;
    }
    out.clear();
    char buffer[8192];
    for (ssize_t r; (r = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return true;
}

// The run's file: the magic line, the run's place in the order of reports, the board, then the
// record's bytes as they are. (File times are too coarse to order runs kept in one second.)
bool Decode(const std::string& text, uint64_t& order, std::string& board, std::string& record) {
    if (text.compare(0, kMagic.size(), kMagic) != 0) return false;
    const std::size_t orderEnd = text.find('\n', kMagic.size());
    // At most 19 digits are taken, since the largest such number, 10^19 - 1, still fits in 64 bits
    // and the sum below cannot overflow.
    if (orderEnd == std::string::npos || orderEnd == kMagic.size() || orderEnd - kMagic.size() > 19) return false;
    order = 0;
    for (std::size_t i = kMagic.size(); i < orderEnd; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        order = order * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    const std::size_t eol = text.find('\n', orderEnd + 1);
    if (eol == std::string::npos) return false;
    board = text.substr(orderEnd + 1, eol - orderEnd - 1);
    // Only the first three newlines have a meaning, so the record may hold newlines and any other
    // bytes.
    record = text.substr(eol + 1);
    return SafeId(board) && !record.empty();
}

bool IsKeyName(const std::string& name) {
    if (name.size() != 20 || name.compare(16, 4, ".run") != 0) return false;
    return std::all_of(name.begin(), name.begin() + 16,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// With base 2 and cap 300, the fourth failure gives 2 * 2^3 = 16 seconds and the ninth gives 512,
// cut to 300. The spread is added after the cap and lengthens the pause by up to a quarter, so the
// result can come close to 375. Zero failures count as one.
double RetryDelay(int failures, double base, double cap, uint64_t salt) {
    const int doublings = std::clamp(failures - 1, 0, 30);
    const double delay = std::min(cap, base * std::ldexp(1.0, doublings));
    // A spread from the salt and the try: the same client's tries do not repeat one pattern.
    const uint64_t h = Fnv1a(std::to_string(salt), std::to_string(failures));
    // The shift leaves 53 bits, which a double holds exactly, and the divisor is 2^53, so the
    // quotient stays below 1.
    const double spread = static_cast<double>(h >> 11) / 9007199254740992.0;  // [0, 1)
    return delay * (1 + 0.25 * spread);
}

std::string ScoreOutbox::KeyOf(std::string_view board, std::string_view record) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(board, record)));
    return hex;
}

void ScoreOutbox::Open(const std::string& folder) {
    // Jobs already queued belong to the old folder and must finish before its name changes and the
    // new folder is read.
    Flush();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        folder_ = folder;
    }
    items_.clear();
    nextOrder_ = 1;
    if (folder_.empty()) return;
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        Log::Warning("Leaderboard: cannot make the outbox " + folder_ + ": " + std::strerror(errno));
        // An empty folder name makes the outbox work in memory only, as Add and Remove then queue
        // no file work.
        folder_.clear();
        return;
    }
    DIR* d = ::opendir(folder_.c_str());
    if (!d) {
        folder_.clear();
        return;
    }
    // Names are gathered first and files renamed after the directory is closed, because renaming
    // during readdir could make it return the new names too.
    std::vector<std::string> found;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder_ + "/" + name;
        if (name.ends_with(".tmp")) {
            ::unlink(path.c_str());  // a write that a kill cut short: its run was never reported kept
            continue;
        }
        if (!name.ends_with(".bad")) found.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : found) {
        const std::string path = folder_ + "/" + name;
        std::string text;
        Item item;
        // The key is computed again from the contents and compared with the name, which catches a
        // file that was cut short or altered.
        if (IsKeyName(name) && ReadWhole(path, text) && Decode(text, item.order, item.board, item.record) &&
            KeyOf(item.board, item.record) == name.substr(0, 16) && items_.size() < kMaxItems) {
            item.key = name.substr(0, 16);
            nextOrder_ = std::max(nextOrder_, item.order + 1);
            items_.push_back(std::move(item));
            continue;
        }
        Log::Warning("Leaderboard: " + path + " is not a kept score; moved aside as " + name + ".bad");
        ::rename(path.c_str(), (path + ".bad").c_str());
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
    if (!items_.empty()) Log::Info("Leaderboard: " + std::to_string(items_.size()) + " kept score(s) to send");
}

// A full outbox answers Refused even for a run it already holds, as that check comes first. Kept
// means the run is in memory; its file is written by the queued job.
ScoreOutbox::Added ScoreOutbox::Add(std::string_view board, std::string record, double now) {
    if (!SafeId(board) || record.empty() || record.size() > kMaxRecord || items_.size() >= kMaxItems)
        return Added::Refused;
    Item item;
    item.key = KeyOf(board, record);
    if (Find(item.key)) return Added::Known;
    item.board.assign(board);
    item.record = std::move(record);
    item.due = now;
    item.order = nextOrder_++;
    if (!folder_.empty()) {
        std::string text(kMagic);
        text += std::to_string(item.order);
        text += '\n';
        text += item.board;
        text += '\n';
        text += item.record;
        Queue({folder_ + "/" + item.key + ".run", std::move(text)});
    }
    items_.push_back(std::move(item));
    return Added::Kept;
}

void ScoreOutbox::Remove(const std::string& key) {
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.key == key; });
    if (it == items_.end()) return;
    items_.erase(it);
    // An empty text asks for deletion. The single queue runs in order, so the deletion cannot
    // overtake the write of the same run.
    if (!folder_.empty()) Queue({folder_ + "/" + key + ".run", {}});
}

ScoreOutbox::~ScoreOutbox() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that the writer cannot check its condition, miss the change and
        // then sleep through the notification. The join waits until all queued jobs are done.
        stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void ScoreOutbox::Queue(Job job) {
#ifdef __EMSCRIPTEN__
    Do(job, folder_);
    NotifySavedData();
#else
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // The thread starts with the first job, so an outbox that never touches the disk has none.
    if (!writer_.joinable()) writer_ = std::thread([this] { RunWriter(); });
    wake_.notify_one();
#endif
}

void ScoreOutbox::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough, since the writer takes a job off before doing it; busy_ covers
    // that time.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void ScoreOutbox::RunWriter() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and everything asked for is done
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        const std::string folder = folder_;
        // The disk work runs unlocked so that Queue need not wait for an fsync; the folder name
        // was copied for this reason.
        lock.unlock();
        Do(job, folder);
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

// The text goes to a temporary file that is then renamed, so the final name never shows a
// half-written run. A failure at any step removes the temporary file and keeps the first error for
// the warning.
void ScoreOutbox::Do(const Job& job, const std::string& folder) {
    if (job.text.empty()) {
        ::unlink(job.path.c_str());
        return;
    }
    const std::string temp = job.path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    int err = ok ? 0 : errno;
    for (std::size_t done = 0; ok && done < job.text.size();) {
        const ssize_t w = ::write(fd, job.text.data() + done, job.text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            ok = false;
            err = errno;
        } else {
            done += static_cast<std::size_t>(w);
        }
    }
    // On disk before the rename makes it a kept run: a power cut must not leave an empty one.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), job.path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        // The run still waits in memory and is sent; it is only not kept across a restart.
        Log::Warning("Leaderboard: cannot keep a score in " + folder + ": " + std::strerror(err));
        return;
    }
    // Syncing the directory makes the rename itself last through a power cut; the earlier fsync
    // covered only the file's contents.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// The pointer leads into items_ and must not be used after a later Open, Add or Remove.
ScoreOutbox::Item* ScoreOutbox::Find(const std::string& key) {
    for (Item& i : items_)
        if (i.key == key) return &i;
    return nullptr;
}

// The strict comparison lets the earlier item win when due times are equal, which favours the
// older report, as items stand in report order. Returns null when nothing is due yet.
ScoreOutbox::Item* ScoreOutbox::NextDue(double now) {
    Item* next = nullptr;
    for (Item& i : items_)
        if (i.due <= now && (!next || i.due < next->due)) next = &i;
    return next;
}

}  // namespace sb::online
