// The preferences store: integers and strings by text key, kept in "prefs.json" in the data folder.
//
// Values live in memory; a write replaces the whole file crash-safely (temporary file in the same
// folder, flushed to disk, renamed over the old one), so the file on disk is always either the old
// or the new complete store. A missing file starts empty; an unreadable one (bad JSON, not an
// object, not a regular file: a FIFO is refused without waiting on it) starts empty too, is renamed
// to "prefs.json.corrupt-<n>" for inspection and is logged once as a warning. Inside a readable
// object every value that reads is kept: whole numbers beyond 32 bits are clamped, other values
// that are neither integers nor strings are dropped, the original is copied to a "corrupt-<n>"
// file, the store is rewritten with what was kept and one warning names the keys. Keys and strings are
// data, never part of a path. Strings are UTF-8: invalid byte sequences are stored as U+FFFD, so a
// value reads the same before and after a restart.
//
// The engine writes at the end of every frame in which something changed (Flush) and when the
// world goes away (Save); Save can also be called at any time. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace sb {

class Prefs {
public:
    Prefs();
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Engine side: reads the store kept in `dataDir` (empty: memory only, nothing is ever written).
    // Unsaved changes of a previously opened folder are saved there first.
    void Open(const std::string& dataDir);
    // Reads the store kept in `dataDir` without changing anything there: no clean-up of an
    // unfinished write, a bad file stays where it is, and nothing is ever written.
    void OpenReadOnly(const std::string& dataDir);

    // Reading a key that is absent or holds the other type yields the default. GetInt never allocates.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;

    // Setting a key replaces its value and type. Setting the stored value again is no change.
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes now when anything changed since the last successful write, retrying after a failed one.
    // False when the write failed (logged as a warning; the values stay in memory).
    bool Save();
    // Writes when something changed since the last attempt: after a failed write it waits for the
    // next change instead of retrying every frame.
    bool Flush();
    // Changes not yet on disk (never in memory-only mode).
    bool dirty() const { return persistent_ && changes_ != savedChanges_; }

    // Every stored value as one JSON object sorted by key (integers as numbers, strings as strings).
    std::string ToJson() const;
    // The store's file ("" in memory-only mode).
    const std::string& path() const { return path_; }

private:
    struct Value {
        bool isString = false;
        int number = 0;
        std::string text;
    };
    void Changed() { ++changes_; }
    bool Write();
    void OpenFolder(const std::string& dataDir, bool readOnly);
    void Load();
    void SetAside(const char* problem);

    std::map<std::string, Value, std::less<>> values_;
    std::string dir_;
    std::string path_;
    bool persistent_ = false;    // writes go to path_
    bool readOnly_ = false;      // path_ is read but never changed
    bool failing_ = false;       // the last write failed (its warning was logged)
    uint64_t changes_ = 0;       // counts every change
    uint64_t savedChanges_ = 0;  // changes_ at the last successful write
    uint64_t triedChanges_ = 0;  // changes_ at the last write attempt
};

}  // namespace sb
