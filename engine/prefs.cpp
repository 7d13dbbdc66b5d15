// The preferences store: an in-memory map written whole to "prefs.json" through a temporary file,
// fsync and rename, so that a crash at any moment leaves either the old or the new file.
#include "platform/prefs.h"
#include "platform/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/data_file.h"
#include "engine/saved_data.h"
#include "platform/engine/core.h"

namespace sb {

namespace {

using Json = nlohmann::json;

constexpr const char* kFileName = "prefs.json";
constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kAsideSuffix = ".corrupt-";
// A store of a few dozen keys is a few kilobytes: anything this large is not ours, and reading it
// whole would only waste memory.
constexpr std::size_t kMaxFileBytes = 16u << 20;
constexpr int kMaxAsideFiles = 1000;

// Length of the valid UTF-8 sequence starting at s[i] (1 to 4), or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The text with every invalid byte replaced by U+FFFD, the form the file can hold.
std::string ToValidUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Reads the whole file. False with errno set when it cannot be opened or read; `tooLarge` when it
// exceeds the size any store of ours can reach; `special` when it is not a regular file (a FIFO, a
// device), which is refused unread: opening does not wait for a writer of a FIFO.
bool ReadFile(const std::string& path, std::string& out, bool& tooLarge, bool& special) {
    tooLarge = special = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder is left where it is (it cannot be read or replaced, and saving says so); any
        // other kind of file is set aside like a corrupt one.
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        if (folder) {
            errno = EISDIR;
            return false;
        }
        special = true;
        return true;
    }
    char buf[16384];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (r == 0) break;
        if (out.size() + static_cast<std::size_t>(r) > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        out.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return true;
}

// Writes `bytes` to a new file (never over an existing one) and syncs it. False when it could not.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0)
            ok = false;
        else
            done += static_cast<std::size_t>(w);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

// A key as it appears in a log line: quoted, control characters escaped.
std::string Quoted(const std::string& key) { return Json(key).dump(-1, ' ', false, Json::error_handler_t::replace); }

// "A", "B" and 3 more: at most a few names, so a hostile file cannot flood the log.
std::string NameList(const std::vector<std::string>& keys) {
    constexpr std::size_t kShown = 8;
    std::string out;
    for (std::size_t i = 0; i < keys.size() && i < kShown; ++i) out += (i ? ", " : "") + Quoted(keys[i]);
    if (keys.size() > kShown) out += " and " + std::to_string(keys.size() - kShown) + " more";
    return out;
}

}  // namespace

Prefs::Prefs() = default;
Prefs::~Prefs() = default;

void Prefs::Open(const std::string& dataDir) { OpenFolder(dataDir, false); }

void Prefs::OpenReadOnly(const std::string& dataDir) { OpenFolder(dataDir, true); }

void Prefs::OpenFolder(const std::string& dataDir, bool readOnly) {
    if (dirty()) Save();
    values_.clear();
    failing_ = false;
    changes_ = savedChanges_ = triedChanges_ = 0;
    readOnly_ = readOnly;
    persistent_ = !dataDir.empty() && !readOnly;
    dir_ = dataDir;
    path_.clear();
    if (dataDir.empty()) return;
    path_ = dataDir;
    if (path_.back() != '/') path_ += '/';
    path_ += kFileName;
    Load();
}

void Prefs::Load() {
    // A temporary file left by a crash before its rename is an unfinished write: the store file
    // beside it is still the last complete one.
    const std::string temp = path_ + kTempSuffix;
    if (!readOnly_ && ::unlink(temp.c_str()) == 0) Log::Info("Preferences: discarded an unfinished write " + temp);

    std::string bytes;
    bool tooLarge = false, special = false;
    if (!ReadFile(path_, bytes, tooLarge, special)) {
        // No store there yet (also when the folder is missing or is a file: the save says so).
        if (errno == ENOENT || errno == ENOTDIR)
            Log::Info("Preferences: no store at " + path_ + " yet; starting from defaults");
        else
            Log::Warning("Preferences: cannot read " + path_ + " (" + std::strerror(errno) +
                         "); starting from defaults");
        return;
    }

    const char* problem = nullptr;
    Json doc;
    if (special) {
        problem = "not a regular file";
    } else if (tooLarge) {
        problem = "far too large";
    } else {
        doc = Json::parse(bytes, nullptr, false);
        if (doc.is_discarded())
            problem = "not valid JSON";
        else if (!doc.is_object())
            problem = "not a JSON object";
    }
    if (problem) {
        SetAside(problem);
        return;
    }

    // Inside a readable object every value that reads is kept: a whole number beyond 32 bits is
    // clamped to the nearest 32-bit bound, anything else that is neither an integer nor a string
    // (a fraction, a boolean, null, an array, an object) is dropped.
    std::vector<std::string> dropped, clamped;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const Json& v = it.value();
        Value value;
        if (v.is_string()) {
            value.isString = true;
            value.text = v.get_ref<const std::string&>();
        } else if (v.is_number_unsigned()) {
            const auto n = v.get<uint64_t>();
            if (n > static_cast<uint64_t>(INT_MAX)) clamped.push_back(it.key());
            value.number = n > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
        } else if (v.is_number_integer()) {
            const auto n = v.get<int64_t>();
            if (n < INT_MIN || n > INT_MAX) clamped.push_back(it.key());
            value.number = static_cast<int>(n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n);
        } else if (v.is_number_float() && std::isfinite(v.get<double>()) &&
                   v.get<double>() == std::trunc(v.get<double>())) {
            // A whole number too long for the integer forms (or written as 3.0).
            const double d = v.get<double>();
            value.number = d <= INT_MIN ? INT_MIN : d >= INT_MAX ? INT_MAX : static_cast<int>(d);
            if (d < INT_MIN || d > INT_MAX) clamped.push_back(it.key());
        } else {
            dropped.push_back(it.key());
            continue;
        }
        values_.emplace(it.key(), std::move(value));
    }
    if (dropped.empty() && clamped.empty()) return;

    std::string what;
    if (!dropped.empty()) what += "dropped " + NameList(dropped) + " (neither an integer nor a string)";
    if (!clamped.empty()) what += (what.empty() ? "clamped " : "; clamped ") + NameList(clamped) + " to 32 bits";
    if (readOnly_) {
        Log::Warning("Preferences: " + path_ + " holds values that do not read; " + what);
        return;
    }
    // The original is copied aside for inspection, then the store is replaced by what was kept:
    // at every moment one of the two complete files is in place.
    std::string aside;
    for (int n = 1; n <= kMaxAsideFiles; ++n) {
        std::string candidate = path_ + kAsideSuffix + std::to_string(n);
        if (Exists(candidate)) continue;
        if (WriteNewFile(candidate, bytes)) aside = std::move(candidate);
        break;
    }
    Changed();
    const bool saved = Write();
    Log::Warning("Preferences: " + path_ + " holds values that do not read; " + what + "; kept every other value" +
                 (aside.empty() ? std::string(", the original could not be kept aside")
                                : ", the original was kept as " + aside) +
                 (saved ? "" : ", the store will be saved at the next change"));
}

void Prefs::SetAside(const char* problem) {
    values_.clear();
    if (readOnly_) {
        Log::Warning("Preferences: " + path_ + " holds " + problem + "; reading it as empty");
        return;
    }
    // Keep the bad file for inspection under the first free name; never overwrite an earlier one.
    std::string aside;
    for (int n = 1; n <= kMaxAsideFiles; ++n) {
        std::string candidate = path_ + kAsideSuffix + std::to_string(n);
        if (Exists(candidate)) continue;
        if (::rename(path_.c_str(), candidate.c_str()) == 0) aside = std::move(candidate);
        break;
    }
    Log::Warning("Preferences: " + path_ + " holds " + problem + "; starting from defaults, " +
                 (aside.empty() ? std::string("the file could not be kept aside and the next save replaces it")
                                : "the file was kept as " + aside));
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    const auto it = IsValidUtf8(key) ? values_.find(key) : values_.find(ToValidUtf8(key));
    return (it != values_.end() && !it->second.isString) ? it->second.number : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = IsValidUtf8(key) ? values_.find(key) : values_.find(ToValidUtf8(key));
    return (it != values_.end() && it->second.isString) ? it->second.text : std::string(defaultValue);
}

bool Prefs::HasKey(std::string_view key) const {
    return IsValidUtf8(key) ? values_.count(key) != 0 : values_.count(ToValidUtf8(key)) != 0;
}

void Prefs::SetInt(std::string_view key, int value) {
    auto [it, added] = values_.try_emplace(ToValidUtf8(key));
    Value& v = it->second;
    if (!added && !v.isString && v.number == value) return;
    v.isString = false;
    v.number = value;
    v.text.clear();
    if (Tracing()) Trace("pref.written", {{"key", key}, {"value", value}});
    Changed();
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    auto [it, added] = values_.try_emplace(ToValidUtf8(key));
    Value& v = it->second;
    std::string text = ToValidUtf8(value);
    if (!added && v.isString && v.text == text) return;
    v.isString = true;
    v.number = 0;
    v.text = std::move(text);
    if (Tracing()) Trace("pref.written", {{"key", key}, {"value", v.text}});
    Changed();
}

void Prefs::DeleteKey(std::string_view key) {
    const auto it = IsValidUtf8(key) ? values_.find(key) : values_.find(ToValidUtf8(key));
    if (it == values_.end()) return;
    values_.erase(it);
    Changed();
}

void Prefs::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    Changed();
}

bool Prefs::Save() {
    if (!persistent_) {
        savedChanges_ = triedChanges_ = changes_;
        return true;
    }
    if (changes_ == savedChanges_) return true;
    return Write();
}

bool Prefs::Flush() {
    if (!persistent_ || changes_ == triedChanges_) return !dirty();
    return Write();
}

bool Prefs::Write() {
    const uint64_t writing = changes_;
    triedChanges_ = writing;
    std::string text = ToJson();
    text += '\n';

    const std::string temp = path_ + kTempSuffix;
    const char* step = nullptr;
    int err = 0;
    // Created fresh: a link planted at the temporary name is removed, never written through.
    const int fd = CreateFreshFile(temp);
    if (fd < 0) {
        step = "create";
        err = errno;
    } else {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                step = "write";
                err = errno;
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        // The data must be on disk before the rename makes it the store, or a power cut could
        // leave a renamed but empty file.
        if (!step && ::fsync(fd) != 0) {
            step = "sync";
            err = errno;
        }
        if (::close(fd) != 0 && !step) {
            step = "close";
            err = errno;
        }
        if (!step && ::rename(temp.c_str(), path_.c_str()) != 0) {
            step = "rename";
            err = errno;
        }
        if (step) ::unlink(temp.c_str());
    }
    if (step) {
        // One warning per run of failures: Flush retries only after the next change.
        if (!failing_)
            Log::Warning("Preferences: cannot save " + path_ + " (" + step + ": " + std::strerror(err) + ")");
        failing_ = true;
        return false;
    }

    // Make the rename itself durable; not every file system supports syncing a folder.
    const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    failing_ = false;
    savedChanges_ = writing;
    NotifySavedData();
    return true;
}

std::string Prefs::ToJson() const {
    Json doc = Json::object();
    for (const auto& [key, v] : values_) {
        if (v.isString)
            doc[key] = v.text;
        else
            doc[key] = v.number;
    }
    // Every key and string is valid UTF-8 by construction; `replace` only keeps dump from throwing.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sb
