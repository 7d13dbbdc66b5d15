// The simulated game-services client: sign-in, score reports into the SQLite leaderboard in the
// data folder (each player's best; a new board starts with a few other players of the test
// network), and the client's own leaderboard screen over the game (the top scores with their
// dates, the player's best marked; closed by its button, LeaderboardClose, or the back key).
// Results arrive on the main thread at the next frame boundary. The main thread never waits for
// the database: while another program holds a lock on it, scores wait in memory (one warning
// says so) and are written once it is free, each once; those still waiting at the end are kept
// in "<database>.waiting" and written at the next start.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/game_services.h"
#include "sdk/frame_pump.h"
#include "sdk/leaderboard_store.h"

namespace sb {
class SystemOverlay;
}

namespace sb::sdk {

class SimGameServices final : public GameServices, public FrameClient {
public:
    // `databasePath` empty keeps the scores in memory only.
    SimGameServices(World& world, std::string databasePath);
    ~SimGameServices() override;

    void Initialize() override;
    void Authenticate(Result done = nullptr) override;
    bool authenticated() const override { return signedIn_; }
    void ReportScore(int64_t score, std::string_view leaderboardId, Result done = nullptr) override;
    void ShowLeaderboardUI() override;

    bool leaderboardShown() const { return shown_; }
    LeaderboardStore& store() { return store_; }
    // The local player's name on the boards.
    static constexpr const char* kPlayer = "You";
    // Seconds since the Unix epoch; the system clock unless replaced (tests).
    InplaceFunction<int64_t()> clock;

    void OnFrameBoundary(World& world) override;

    // Scores reported and not yet written (the database was locked).
    std::size_t waitingScores() const { return waiting_.size(); }

private:
    struct Waiting {
        std::string board;
        int64_t score = 0, at = 0;
    };
    void Refresh();
    bool SeedRivals(std::string_view board, int64_t now);
    // Opens the database if it waits for a lock, then writes the waiting scores in order, until
    // one finds the database locked.
    void Flush();
    void NoteBusy();
    void LoadWaiting();
    void Draw(SystemOverlay& o, int w, int h);

    std::string path_;
    LeaderboardStore store_;
    bool initialized_ = false;
    bool openWaits_ = false;  // the database was locked when it was opened: opened later
    std::vector<Waiting> waiting_;
    int retryIn_ = 0;        // frame boundaries until the next try
    bool warned_ = false;    // the lock was reported since the last write went in
    bool keptFile_ = false;  // scores of an earlier session were read from the waiting file
    bool signedIn_ = false;
    std::vector<Result> signIns_;  // waiting for the boundary
    bool opening_ = false;
    bool shown_ = false;
    std::string board_;  // the leaderboard the screen shows: the one last reported to
    std::vector<LeaderboardEntry> rows_;
    int64_t best_ = -1;
    std::vector<std::pair<Result, bool>> results_;
    std::vector<std::pair<Result, bool>> delivering_;
};

}  // namespace sb::sdk
