// The online game-services client: the player registers once with the leaderboard server (the
// token kept in the data folder, readable by the player alone), each reported score goes with its
// run's record to the server, which counts it once it has replayed the run, and the client's
// leaderboard screen shows the server's boards (today and all time, the player's rank and
// neighbours). A score that cannot be sent waits in the data folder and is sent again with
// growing pauses until the server takes or refuses it.
//
// Nothing here waits on the network: requests go out through the platform's transport and their
// answers are taken, and callbacks run, at the next frame boundary on the main thread, as with the
// simulated clients. The screen is drawn in the system overlay and closed by its button,
// LeaderboardClose, or the back key; its tabs are LeaderboardToday and LeaderboardAllTime.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "online/http.h"
#include "online/leaderboard_api.h"
#include "online/score_outbox.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "sdk/frame_pump.h"

namespace sb {
class SystemOverlay;
}

namespace sb::online {

struct OnlineConfig {
    std::string server;            // "http://host:port" (no trailing slash)
    std::string dataFolder;        // the player's file and the outbox; empty keeps both in memory only
    std::string board;             // the board the screen shows before any score was reported
    double retrySeconds = 2;       // the first pause after a failed try, doubled after each
    double retryMaxSeconds = 300;  // the longest pause
};

class OnlineGameServices final : public GameServices, public sdk::FrameClient {
public:
    OnlineGameServices(World& world, OnlineConfig config, std::unique_ptr<HttpTransport> transport);
    ~OnlineGameServices() override;

    void Initialize() override;
    void Authenticate(Result done = nullptr) override;
    bool authenticated() const override { return !player_.token.empty(); }
    // Keeps the score with the record of the finished run that made it and sends it; `done` tells
    // whether it is kept (the server's verdict comes later). The record is looked for at the next
    // frame boundaries (the run recorder closes a run after the frame that reported it); a score
    // whose run has not ended within kRecordFrames (the continue offer's, when the run goes on) is
    // not sent, and a run already kept or counted is not kept again.
    void ReportScore(int64_t score, std::string_view leaderboardId, Result done = nullptr) override;
    void ShowLeaderboardUI() override;

    // The record of the finished run whose score is `score`, from the run recorder; false when
    // there is none. Without it no score is sent.
    InplaceFunction<bool(int64_t score, std::string& record)> recordOf;
    // Plays a run's record for watching; without it the board's rows open nothing.
    InplaceFunction<void(std::string record)> watch;
    // Seconds on a steady clock; the process's monotonic clock unless replaced (tests).
    InplaceFunction<double()> clock;

    // What the screen shows of one board.
    enum class State { Loading, Ready, Offline };
    struct Board {
        State state = State::Loading;
        std::vector<BoardEntry> top;
        BoardPage around;
        int pending = 0;  // reads in flight
        bool failed = false;
    };
    bool leaderboardShown() const { return shown_; }
    Period tab() const { return tab_; }
    const Board& board(Period p) const { return boards_[p == Period::Today ? 0 : 1]; }
    const std::string& playerId() const { return player_.id; }
    const ScoreOutbox& outbox() const { return outbox_; }
    // The number of submissions the server has answered with a final verdict this session.
    int accepted() const { return accepted_; }
    int refused() const { return refused_; }

    void OnFrameBoundary(World& world) override;
    // At the program's end, never in a frame: takes answers and sends kept scores until none is
    // due, or for `seconds` at most. True when nothing due is left unsent.
    bool Drain(double seconds);

    // The player's file's name inside the data folder, and the outbox folder's.
    static constexpr const char* kPlayerFile = "leaderboard-player.json";
    static constexpr const char* kOutboxFolder = "leaderboard-outbox";
    static constexpr int kTop = 10;
    static constexpr int kRecordFrames = 600;

private:
    enum class Kind { Register, Submit, Top, Around, Run };
    struct Request {
        Kind kind;
        Period period = Period::AllTime;
        std::string key;  // the submitted run's outbox key
    };

    double Now() const;
    uint64_t Send(Kind kind, HttpRequest request, Period period = Period::AllTime, std::string key = {});
    void LoadPlayer();
    bool SavePlayer() const;
    void Handle(const Request& request, const HttpResponse& response);
    void Registered(const HttpResponse& response);
    void Submitted(const std::string& key, const HttpResponse& response);
    void Read(Kind kind, Period period, const HttpResponse& response);
    void Refresh();
    void SendNext();
    void Pump();
    void MatchRecords();
    void Watch(int64_t rank);
    void Draw(SystemOverlay& o, int w, int h);

    OnlineConfig config_;
    std::unique_ptr<HttpTransport> transport_;
    bool initialized_ = false;
    Registration player_;
    std::string lastBoard_;  // the board the screen shows: the one last reported to
    bool registering_ = false;
    int registerFailures_ = 0;
    double registerDue_ = 0;
    std::vector<Result> signIns_;
    ScoreOutbox outbox_;
    std::string sending_;   // the key of the run in flight
    bool failing_ = false;  // the last submission found no server (one warning per streak)
    int sendFailures_ = 0;  // submissions in a row that found no server
    double sendDue_ = 0;    // none is sent before
    int accepted_ = 0;
    int refused_ = 0;
    uint64_t salt_ = 0;
    uint64_t nextId_ = 1;
    std::map<uint64_t, Request> requests_;
    std::vector<std::pair<uint64_t, HttpResponse>> answers_;
    struct Report {
        std::string board;
        int64_t score = 0;
        Result done;
        int framesLeft = kRecordFrames;
    };
    std::vector<Report> reports_;       // waiting for their run's record
    std::vector<std::string> counted_;  // keys of runs the server answered this session
    std::vector<std::pair<Result, bool>> results_;
    std::vector<std::pair<Result, bool>> delivering_;
    bool opening_ = false;
    bool shown_ = false;
    Period tab_ = Period::Today;
    Board boards_[2];
    std::string watching_;  // the run whose record is being fetched
};

}  // namespace sb::online
