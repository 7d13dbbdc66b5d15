// Scores waiting for the leaderboard server, each with its run's record: one file per run in a
// folder of the data folder, written whole, flushed and renamed into place, so that a kill leaves
// each run either kept whole or not there. A run is known by a hash of its board and record, so
// the same run reported twice is kept (and sent) once.
//
// On the desktop the files are written and removed by a thread of the outbox's own, in the order
// asked, so that a frame never waits for the disk's flush (some milliseconds on a real disk); the
// list in memory is the outbox's state at once. The web page's files are in memory and are
// written at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sb::online {

// Seconds to wait before the next try after `failures` failed ones (1, 2, ...): doubling from
// `base` up to `cap`, stretched by up to a quarter drawn from `salt`, so that many clients that
// lost the same server do not all come back in the same second.
double RetryDelay(int failures, double base, double cap, uint64_t salt);

class ScoreOutbox {
public:
    struct Item {
        std::string key;  // 16 hex digits
        std::string board;
        std::string record;
        int failures = 0;
        double due = 0;      // the client's clock: not sent before
        uint64_t order = 0;  // reports' order: the oldest is sent first
    };
    enum class Added { Kept, Known, Refused };

    ScoreOutbox() = default;
    ~ScoreOutbox();  // after the writes and removals asked for
    ScoreOutbox(const ScoreOutbox&) = delete;
    ScoreOutbox& operator=(const ScoreOutbox&) = delete;

    // The most runs kept and the largest record: a client that never reaches its server fills the
    // data folder no further.
    static constexpr std::size_t kMaxItems = 1000;
    static constexpr std::size_t kMaxRecord = 1 << 20;

    // Reads the runs an earlier session left in `folder` (made when absent; empty keeps them in
    // memory only), oldest first. A file that is not a kept run is moved aside with a warning;
    // a half-written temporary is removed.
    void Open(const std::string& folder);
    // Keeps a run, due at `now`. Known: it is already waiting. Refused: too large, or the outbox is
    // full. A file that cannot be written leaves the run waiting in memory, with a warning.
    Added Add(std::string_view board, std::string record, double now);
    // Forgets a run for good (accepted or refused by the server).
    void Remove(const std::string& key);
    // The waiting run due first, if its time has come.
    Item* NextDue(double now);
    Item* Find(const std::string& key);
    std::size_t size() const { return items_.size(); }
    const std::vector<Item>& items() const { return items_; }

    // Waits until every file asked for so far is written or removed (tests, the program's end).
    void Flush();

    static std::string KeyOf(std::string_view board, std::string_view record);

private:
    struct Job {
        std::string path;
        std::string text;  // written to `path`; empty: `path` is removed
    };
    void Queue(Job job);
    void RunWriter();
    static void Do(const Job& job, const std::string& folder);

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;  // guarded by mutex_
    bool busy_ = false;     // guarded by mutex_
    bool stop_ = false;     // guarded by mutex_
    std::thread writer_;
    std::string folder_;
    std::vector<Item> items_;
    uint64_t nextOrder_ = 1;
};

}  // namespace sb::online
