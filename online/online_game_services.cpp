/*
 * Carries scores from the game to the leaderboard server and the boards back to the screen,
 * without holding up a frame. ReportScore, Authenticate and ShowLeaderboardUI only note what is
 * wanted; Pump, run by OnFrameBoundary and Drain, does the work. It collects answers, registers
 * when there is no token, pairs reports with run records, sends one run at a time and calls the
 * waiting callbacks last. Send files each request under an id, by which Handle later routes the
 * answer. Draw only reads the state that these steps leave behind.
 */
#include "online/online_game_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/data_file.h"
#include "engine/saved_data.h"
#include "engine/system_overlay.h"

namespace sb::online {

namespace {

constexpr int kNeighbours = 2;                      // players above and below the player's own rank
constexpr const char* kCloseIcon = "\xef\x80\x8d";  // U+F00D, a cross
constexpr const char* kStarIcon = "\xef\x80\x85";   // U+F005, a star
constexpr const char* kPlayIcon = "\xef\x81\x8b";   // U+F04B, a play triangle
constexpr const char* kCloudIcon = "\xef\x83\x82";  // U+F0C2, a cloud

int Index(Period p) { return p == Period::Today ? 0 : 1; }

// The server's address as the screen names it: without the scheme.
std::string HostOf(const std::string& server) {
    const std::size_t p = server.find("://");
    return p == std::string::npos ? server : server.substr(p + 3);
}

}  // namespace

OnlineGameServices::OnlineGameServices(World& world, OnlineConfig config, std::unique_ptr<HttpTransport> transport)
    : config_(std::move(config)), transport_(std::move(transport)) {
    while (!config_.server.empty() && config_.server.back() == '/') config_.server.pop_back();
    // A steady clock, so a change of the machine's time neither shortens nor stretches the retry
    // pauses.
    clock = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    // Goes into each RetryDelay call. The start time mixed with this object's address makes the
    // same value in two running games unlikely.
    salt_ = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            reinterpret_cast<uintptr_t>(this);
    AttachTo(world);
}

OnlineGameServices::~OnlineGameServices() {
    // Uninstalls only itself: if another object has been installed since, that one stays.
    if (&gameServices() == this) InstallGameServices(nullptr);
}

double OnlineGameServices::Now() const { return clock ? clock() : 0; }

// Runs once; the public entry points call it when the game has not. The player's file is read
// first because the board it names comes before the other choices.
void OnlineGameServices::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    LoadPlayer();
    outbox_.Open(config_.dataFolder.empty() ? std::string() : config_.dataFolder + "/" + kOutboxFolder);
    // The board to show is the one in the player's file, else that of the last waiting score, else
    // the configured one if its id is safe.
    if (lastBoard_.empty() && outbox_.size() > 0) lastBoard_ = outbox_.items().back().board;
    if (lastBoard_.empty() && SafeId(config_.board)) lastBoard_ = config_.board;
    Log::Info("Leaderboard: online at " + config_.server +
              (player_.token.empty() ? std::string(", not registered yet") : ", player " + player_.id));
}

// The answer comes from Pump: true as soon as there is a token, false when the next registration
// attempt fails. During a retry pause the caller therefore waits for the following attempt.
void OnlineGameServices::Authenticate(Result done) {
    if (!initialized_) Initialize();
    signIns_.push_back(std::move(done));
}

void OnlineGameServices::ReportScore(int64_t score, std::string_view leaderboardId, Result done) {
    if (!initialized_) Initialize();
    // An unsafe board id or no source of records fails the report, but through `results_`, so the
    // callback is not called from inside this method.
    if (!SafeId(leaderboardId) || !recordOf) {
        results_.emplace_back(std::move(done), false);
        return;
    }
    reports_.push_back(Report{std::string(leaderboardId), score, std::move(done)});
}

// Looks up the run record for each waiting report. The record may come later than the score, so a
// report stays for a number of passes: with framesLeft at 3 it waits after the first and second
// miss and fails at the third. The loop has no step of its own because an erase moves the next
// report to index `i`.
void OnlineGameServices::MatchRecords() {
    for (std::size_t i = 0; i < reports_.size();) {
        Report& r = reports_[i];
        std::string record;
        bool ok = false;
        if (recordOf(r.score, record)) {
            // The key is made from the board and the record, so the same run reported again is
            // recognised and not queued a second time.
            const std::string key = ScoreOutbox::KeyOf(r.board, record);
            if (std::find(counted_.begin(), counted_.end(), key) != counted_.end()) {
                ok = true;  // the server has this run already
            } else {
                const ScoreOutbox::Added added = outbox_.Add(r.board, std::move(record), Now());
                // True to the caller means the run is stored for sending, not that the server has
                // accepted it.
                ok = added != ScoreOutbox::Added::Refused;
                if (!ok)
                    Log::Warning("Leaderboard: the score " + std::to_string(r.score) +
                                 " cannot be kept (its record is too large, or too many scores wait)");
            }
            if (ok && lastBoard_ != r.board) {
                lastBoard_ = r.board;
                // Without a token the file is not written, since LoadPlayer would reject it;
                // Registered saves the board along with the new player.
                if (!player_.token.empty()) SavePlayer();
            }
        } else if (--r.framesLeft > 0) {
            ++i;
            continue;
        }
        results_.emplace_back(std::move(r.done), ok);
        reports_.erase(reports_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void OnlineGameServices::ShowLeaderboardUI() {
    if (!initialized_) Initialize();
    // Only a request: the screen opens at the next frame boundary, after the answers of that frame
    // are in.
    opening_ = true;
}

// The entry is filed before the transport gets the request, and ids are counted up, so an answer
// finds exactly its own request. `period` matters to board reads and `key` to submitted runs;
// other kinds ignore them.
uint64_t OnlineGameServices::Send(Kind kind, HttpRequest request, Period period, std::string key) {
    const uint64_t id = nextId_++;
    requests_.emplace(id, Request{kind, period, std::move(key)});
    transport_->Send(id, std::move(request));
    return id;
}

// ---- the player's file

void OnlineGameServices::LoadPlayer() {
    // Without a data folder nothing is remembered, and each start registers a new player.
    if (config_.dataFolder.empty()) return;
    const std::string path = config_.dataFolder + "/" + kPlayerFile;
    // O_NOFOLLOW refuses a link in place of the file, O_NONBLOCK keeps a pipe at that path from
    // hanging the start, and O_CLOEXEC keeps the descriptor from programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is the normal first start and is not worth a warning.
        if (errno != ENOENT) Log::Warning("Leaderboard: cannot read " + path + "; registering again");
        return;
    }
    struct stat st {};
    std::string text;
    // Only a regular file of at most 64 KiB is read. Otherwise the text stays empty, fails to
    // parse and ends in the warning about damage.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 65536) {
        // 077 covers the rights of the group and of others: mode 0644 leaves 044, so the file is
        // set to 0600. Its token is used all the same.
        if ((st.st_mode & 077) != 0) {
            // Another user of the machine must not read the token.
            Log::Warning("Leaderboard: " + path + " was readable by others; now by the player alone");
            ::fchmod(fd, 0600);
        }
        char buffer[4096];
        // An interrupted read is repeated. Another error ends the loop, and the parser judges what
        // has been read so far.
        for (ssize_t r; (r = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) break;
            text.append(buffer, static_cast<std::size_t>(r));
        }
    }
    ::close(fd);
    // Parsed here for the two fields a server's answer does not have, `server` and `board`;
    // ParseRegistration reads the rest under the same rules as an answer.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    Registration r;
    if (j.is_object() && ParseRegistration(text, r)) {
        const auto server = j.find("server");
        const auto board = j.find("board");
        // Taken before the server is compared, so the last board is kept even when the player has
        // to register elsewhere.
        if (board != j.end() && board->is_string() && SafeId(board->get<std::string>()))
            lastBoard_ = board->get<std::string>();
        // The token is used only with the server it was saved for, so a changed configuration does
        // not hand it to another one. Both addresses are compared without trailing slashes, as the
        // constructor trims them before anything is saved.
        if (server != j.end() && server->is_string() && server->get<std::string>() == config_.server) {
            player_ = std::move(r);
            return;
        }
        Log::Info("Leaderboard: the player's file is for another server; registering with " + config_.server);
        return;
    }
    Log::Warning("Leaderboard: " + path + " is damaged; registering again");
}

// When this fails, the player stays registered in memory for the session, and the next start
// registers again.
bool OnlineGameServices::SavePlayer() const {
    if (config_.dataFolder.empty()) return false;
    nlohmann::json j = {
        {"server", config_.server}, {"id", player_.id}, {"token", player_.token}, {"name", player_.name}};
    if (!lastBoard_.empty()) j["board"] = lastBoard_;
    const std::string text = j.dump() + "\n";
    const std::string path = config_.dataFolder + "/" + kPlayerFile;
    // Readable by the player alone, written aside under a name created fresh (a link planted
    // there is replaced, never written through, so the token reaches no other file).
    if (!ReplaceFile(path, text.data(), text.size(), true, nullptr, 0600)) {
        Log::Warning("Leaderboard: cannot save the player's file " + path);
        return false;
    }
    NotifySavedData();
    return true;
}

// ---- answers

void OnlineGameServices::Handle(const Request& request, const HttpResponse& response) {
    switch (request.kind) {
        case Kind::Register:
            Registered(response);
            break;
        case Kind::Submit:
            Submitted(request.key, response);
            break;
        case Kind::Top:
        case Kind::Around:
            Read(request.kind, request.period, response);
            break;
        case Kind::Run:
            // An empty body counts as a failure, since there would be nothing to play back.
            if (response.status == 200 && !response.body.empty()) {
                if (watch) watch(response.body);
            } else {
                Log::Warning("Leaderboard: the run " + watching_ + " cannot be fetched (" + ErrorText(response) + ")");
            }
            // Cleared after success and failure alike: Watch does nothing while an id is set here.
            // The warning above still needs it.
            watching_.clear();
            break;
    }
}

void OnlineGameServices::Registered(const HttpResponse& response) {
    // Cleared whatever the answer was, or Pump would not try again.
    registering_ = false;
    Registration r;
    if (response.status == 201 || response.status == 200) {
        if (ParseRegistration(response.body, r)) {
            // Registered runs early in Pump, so the new token serves the waiting sign-ins and the
            // first submission in that same pass.
            player_ = std::move(r);
            registerFailures_ = 0;
            SavePlayer();
            Log::Info("Leaderboard: registered as " + player_.id + " (" + player_.name + ")");
            return;
        }
        Log::Warning("Leaderboard: the server's registration answer is not understood");
    } else if (registerFailures_ == 0) {
        // Only the first failure in a row is logged; a long outage does not fill the log.
        Log::Warning("Leaderboard: cannot register (" + ErrorText(response) + "); trying again later");
    }
    // An answer with a good status but an unreadable body counts as a failure too, and gets the
    // same pause.
    ++registerFailures_;
    registerDue_ = Now() + RetryDelay(registerFailures_, config_.retrySeconds, config_.retryMaxSeconds, salt_);
    // Sign-ins waiting for this answer learn that it failed; registration goes on in the background.
    for (Result& done : signIns_) delivering_.emplace_back(std::move(done), false);
    signIns_.clear();
}

// Settles one submitted run. `key` belongs to the request that Pump holds, not to the outbox item,
// so it stays valid after the item is removed.
void OnlineGameServices::Submitted(const std::string& key, const HttpResponse& response) {
    // Opens the way for the next submission and has to happen on every path, since SendNext waits
    // while a key is set.
    sending_.clear();
    ScoreOutbox::Item* item = outbox_.Find(key);
    if (!item) return;
    switch (ClassifySubmission(response)) {
        case Submission::Accepted:
        case Submission::Duplicate: {
            ++accepted_;
            // Keeps the newest 256 keys. A run forgotten here may be sent again, and the server
            // then answers that it is a duplicate.
            if (counted_.size() >= 256) counted_.erase(counted_.begin());
            counted_.push_back(key);
            // For the log only, and both fields are optional: score 1200 and rank 3 give " 1200,
            // rank 3".
            std::string detail;
            const nlohmann::json j = nlohmann::json::parse(response.body, nullptr, false);
            if (j.is_object()) {
                const auto score = j.find("score");
                const auto rank = j.find("rank");
                if (score != j.end() && score->is_number_integer())
                    detail += " " + std::to_string(score->get<int64_t>());
                if (rank != j.end() && rank->is_number_integer())
                    detail += ", rank " + std::to_string(rank->get<int64_t>());
            }
            Log::Info(std::string("Leaderboard: score") + detail +
                      (response.status == 200 ? " was already counted" : " verified and counted"));
            // `item` must not be used after this, which is why the case returns and does not reach
            // the failure count below.
            outbox_.Remove(key);
            failing_ = false;
            sendFailures_ = 0;
            // An open screen asks for the boards again, so that the new score can appear.
            if (shown_) Refresh();
            return;
        }
        case Submission::Refused:
            ++refused_;
            // A refused run joins the same list, so reporting it again does not send it again.
            if (counted_.size() >= 256) counted_.erase(counted_.begin());
            counted_.push_back(key);
            Log::Warning("Leaderboard: the server refused a score (" + ErrorText(response) + "); it is dropped");
            outbox_.Remove(key);
            // No pause follows a refusal: it concerns this run alone, and the next one can go out
            // in the same pass.
            return;
        case Submission::Unauthorized:
            // The server no longer knows the token: a new registration, then the run again.
            Log::Warning("Leaderboard: the server refused the player's token; registering again");
            // The empty token makes Pump register. The run stays in the outbox and takes the pause
            // below like any failed attempt.
            player_ = Registration{};
            break;
        case Submission::Retry:
            break;
    }
    // No answer is the server's state, not the run's: the whole outbox waits, and the oldest run
    // goes first when the pause is over.
    ++item->failures;
    ++sendFailures_;
    // The pause goes by failures in a row, which an accepted run sets back to 0, and it holds back
    // every waiting run through `sendDue_`.
    const double pause = RetryDelay(sendFailures_, config_.retrySeconds, config_.retryMaxSeconds, salt_);
    sendDue_ = Now() + pause;
    // Warns once per series of failures; the next accepted run clears the flag.
    if (!failing_) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", pause);
        Log::Warning("Leaderboard: cannot send a score (" + ErrorText(response) + "); " +
                     std::to_string(outbox_.size()) + " kept, next try in " + text + " s");
    }
    failing_ = true;
}

void OnlineGameServices::Read(Kind kind, Period period, const HttpResponse& response) {
    Board& b = boards_[Index(period)];
    // Counted down for good and bad answers alike. If a failure left it up, Refresh would skip
    // this period from then on.
    b.pending = std::max(0, b.pending - 1);
    BoardPage page;
    if (response.status == 200 && ParseBoard(response.body, page)) {
        if (kind == Kind::Top) {
            // ParseBoard lets through up to kMaxEntries rows, so the list is cut to what the
            // screen shows.
            page.entries.resize(std::min<std::size_t>(page.entries.size(), kTop));
            b.top = std::move(page.entries);
            b.failed = false;
            b.state = State::Ready;
        } else {
            b.around = std::move(page);
        }
        return;
    }
    // Only the top list decides whether a board counts as offline. When the neighbours cannot be
    // read, the earlier ones stay.
    if (kind == Kind::Top) {
        b.failed = true;
        // What was read before stays on screen; with nothing read yet the board is offline.
        if (b.state == State::Loading) b.state = State::Offline;
        // Having no answer at all is not logged; the message is for a server that answered with
        // something unusable.
        if (response.status != 0) Log::Warning("Leaderboard: cannot read the board (" + ErrorText(response) + ")");
    }
}

// ---- the frame

void OnlineGameServices::Refresh() {
    if (lastBoard_.empty()) {
        for (Board& b : boards_) b.state = State::Ready;  // no board yet: nothing on it
        return;
    }
    for (Period p : {Period::Today, Period::AllTime}) {
        Board& b = boards_[Index(p)];
        // A period with answers still under way is not asked again, so opening the screen
        // repeatedly piles up no requests.
        if (b.pending > 0) continue;
        Send(Kind::Top, TopRequest(config_.server, lastBoard_, p, kTop), p);
        ++b.pending;
        // Neighbours exist only for a registered player, so a period has two requests under way
        // with a token and one without.
        if (!player_.token.empty()) {
            Send(Kind::Around, AroundRequest(config_.server, lastBoard_, p, kNeighbours, player_.token), p);
            ++b.pending;
        }
    }
}

void OnlineGameServices::SendNext() {
    // A run goes out only when no other is under way, there is a token and the pause after the
    // last failure is over.
    if (!sending_.empty() || player_.token.empty() || Now() < sendDue_) return;
    ScoreOutbox::Item* item = outbox_.NextDue(Now());
    if (!item) return;
    sending_ = item->key;
    // The record is copied into the request and stays in the outbox until Submitted settles it, so
    // a lost answer loses no score. The period is only a filler here.
    Send(Kind::Submit, SubmitRequest(config_.server, item->board, item->record, player_.token), Period::AllTime,
         item->key);
}

void OnlineGameServices::OnFrameBoundary(World& world) {
    // Comes before the drawing, so answers that have arrived show in this frame.
    Pump();
    if (opening_) {
        opening_ = false;
        shown_ = true;
        // Boards that have rows keep showing them while they are read anew. This comes before
        // Refresh, which with no board known sets Ready in place of Loading.
        for (Board& b : boards_)
            if (b.top.empty()) b.state = State::Loading;
        Refresh();
    }
    if (shown_) Draw(SystemOverlay::Of(world), world.app().screenWidth(), world.app().screenHeight());
}

// Blocks the caller for about `seconds` at most while scores go out; callbacks run from in here as
// well. True means nothing is left in the outbox.
bool OnlineGameServices::Drain(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
#ifdef __EMSCRIPTEN__
    // The page's fetch answers only between frames: waiting here would wait for nothing.
    (void)end;
    return outbox_.size() == 0;
#else
    while (initialized_) {
        Pump();
        const bool busy = !sending_.empty() || registering_;
        // Whether another pass could start something: a first registration when scores wait, or a
        // run whose time has come. After a failure this turns false, so Drain returns early and
        // does not sit out a retry pause.
        const bool due = player_.token.empty() ? registerFailures_ == 0 && outbox_.size() > 0
                                               : Now() >= sendDue_ && outbox_.NextDue(Now()) != nullptr;
        if ((!busy && !due) || std::chrono::steady_clock::now() >= end) break;
        // The transport has no call that waits for an answer, so this loop looks again every 5 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return outbox_.size() == 0;
#endif
}

// One pass over everything, in an order that matters: answers first because they free the way for
// new requests, callbacks last when the state is settled.
void OnlineGameServices::Pump() {
    answers_.clear();
    transport_->Poll(answers_);
    for (auto& [id, response] : answers_) {
        const auto it = requests_.find(id);
        // An answer under an id that is not on file is dropped.
        if (it == requests_.end()) continue;
        // Taken out of the map before Handle, which can call Send and so add to the same map.
        const Request request = std::move(it->second);
        requests_.erase(it);
        Handle(request, response);
    }
    if (initialized_) {
        // Registration needs no sign-in: it starts once the client is initialized and any earlier
        // pause has passed.
        if (player_.token.empty() && !registering_ && Now() >= registerDue_) {
            registering_ = true;
            Send(Kind::Register, RegisterRequest(config_.server));
        }
        if (!player_.token.empty()) {
            for (Result& done : signIns_) delivering_.emplace_back(std::move(done), true);
            signIns_.clear();
        }
        // Matching comes before sending, so a score whose record is ready can leave in the same
        // pass.
        MatchRecords();
        SendNext();
    }
    // Callbacks run from a separate list. One that reports a score or signs in again adds to the
    // other lists and does not disturb this loop.
    for (auto& r : results_) delivering_.push_back(std::move(r));
    results_.clear();
    for (auto& [done, ok] : delivering_)
        if (done) done(ok);
    delivering_.clear();
}

// ---- the screen

void OnlineGameServices::Watch(int64_t rank) {
    // One recording is fetched at a time; further presses do nothing until the answer is in.
    if (!watching_.empty()) return;
    const Board& b = boards_[Index(tab_)];
    // Looked up again by rank in the current tab, since the rows may have been replaced after the
    // button was drawn. If the rank is gone, nothing happens.
    for (const std::vector<BoardEntry>* list : {&b.top, &b.around.entries})
        for (const BoardEntry& e : *list)
            if (e.rank == rank && !e.run.empty()) {
                watching_ = e.run;
                Send(Kind::Run, RunRequest(config_.server, e.run));
                return;
            }
}

// Lays the whole screen out again at each call. Sizes are in units of 1/540 of the width: at 1080
// pixels `s` is 2 and the 150-unit header is 300 pixels high.
void OnlineGameServices::Draw(SystemOverlay& o, int w, int h) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), s = fw / 540.0f;
    const Color ink{0.96f, 0.97f, 1, 1}, dim{0.62f, 0.66f, 0.78f, 1}, gold{0.98f, 0.8f, 0.2f, 1};
    const Color accent{0.26f, 0.55f, 0.95f, 1}, panel{0.12f, 0.15f, 0.24f, 1};
    o.SetModal([this] { shown_ = false; });
    o.Rect({0, 0, fw, fh}, {0.06f, 0.08f, 0.14f, 1});
    o.Rect({0, 0, fw, 150 * s}, {0.1f, 0.14f, 0.26f, 1});
    o.Label({28 * s, 30 * s, fw - 120 * s, 56 * s}, "Leaderboard", 44 * s, ink, TextAnchor::MiddleLeft,
            UiFont::Display);
    o.Label({28 * s, 90 * s, fw - 120 * s, 34 * s}, "High score - " + HostOf(config_.server), 19 * s, dim,
            TextAnchor::MiddleLeft);
    const UiRect close{fw - 84 * s, 45 * s, 60 * s, 60 * s};
    o.Rect(close, accent, 30 * s);
    o.Label(close, kCloseIcon, 30 * s, ink, TextAnchor::MiddleCenter, UiFont::Icon);
    o.Control("LeaderboardClose", close, [this] { shown_ = false; });

    // The tabs.
    const float tabW = (fw - 56 * s) / 2, tabY = 166 * s, tabH = 56 * s;
    const struct {
        Period period;
        const char* label;
        const char* control;
    } kTabs[] = {{Period::Today, "Today", "LeaderboardToday"}, {Period::AllTime, "All time", "LeaderboardAllTime"}};
    for (int i = 0; i < 2; ++i) {
        // At a width of 540 a tab is 242 wide: 20 + 242 + 16 + 242 = 520, which leaves the same 20
        // at the right edge.
        const UiRect r{20 * s + static_cast<float>(i) * (tabW + 16 * s), tabY, tabW, tabH};
        const bool active = tab_ == kTabs[i].period;
        o.Rect(r, active ? accent : panel, 28 * s);
        o.Label(r, kTabs[i].label, 24 * s, active ? ink : dim);
        // Copied for the lambda, because the table and the loop counter do not outlive this call.
        const Period p = kTabs[i].period;
        o.Control(kTabs[i].control, r, [this, p] { tab_ = p; });
    }

    const Board& b = boards_[Index(tab_)];
    const float top = tabY + tabH + 18 * s, bottom = fh - 56 * s;
    if (outbox_.size() > 0) {
        char text[96];
        std::snprintf(text, sizeof text,
                      outbox_.size() == 1 ? "%zu score waiting to be sent" : "%zu scores waiting to be sent",
                      outbox_.size());
        o.Label({20 * s, bottom + 8 * s, fw - 40 * s, 40 * s}, text, 18 * s, dim);
    } else {
        o.Label({20 * s, bottom + 8 * s, fw - 40 * s, 40 * s}, "Every score is checked by replaying its run", 18 * s,
                dim);
    }
    // Rows are drawn whenever there are some, whatever the state, so an older list outlasts a
    // failed refresh. The state only chooses the message for an empty board.
    if (b.top.empty()) {
        const float y = fh * 0.42f;
        if (b.state == State::Loading) {
            o.Label({0, y, fw, 60 * s}, "Loading...", 30 * s, dim);
        } else if (b.state == State::Offline) {
            o.Label({0, y - 80 * s, fw, 70 * s}, kCloudIcon, 56 * s, dim, TextAnchor::MiddleCenter, UiFont::Icon);
            o.Label({0, y, fw, 60 * s}, "Offline", 34 * s, ink, TextAnchor::MiddleCenter, UiFont::Display);
            o.Label({0, y + 60 * s, fw, 40 * s}, "The leaderboard cannot be reached.", 20 * s, dim);
            o.Label({0, y + 92 * s, fw, 40 * s}, "Your scores are kept and sent later.", 20 * s, dim);
        } else {
            o.Label({0, y, fw, 60 * s}, "No scores yet", 30 * s, dim);
            o.Label({0, y + 60 * s, fw, 40 * s},
                    tab_ == Period::Today ? "Nobody has played today." : "Play a run to be the first.", 20 * s, dim);
        }
        return;
    }

    // The top ten, then the player's neighbours when the player is below them.
    std::vector<const BoardEntry*> rows;
    for (const BoardEntry& e : b.top) rows.push_back(&e);
    // Neighbours up to this rank are already in the top list. With ten rows on top and a player at
    // rank 11, only 11, 12 and 13 are added out of 9 to 13.
    const int64_t lastTop = b.top.back().rank;
    bool gap = false;
    for (const BoardEntry& e : b.around.entries)
        if (e.rank > lastTop) {
            // True from the first neighbour added, when `rows` still holds just the top list.
            gap = gap || rows.size() == b.top.size();
            rows.push_back(&e);
        }
    const std::size_t slots = rows.size() + (gap ? 1 : 0);
    // Rows shrink until they fit. On a 540 by 960 screen there are 664 units between the tabs and
    // the foot: ten rows get 66.4 each, and ten with the dots and five neighbours get 41.5.
    const float rowH = std::min(70 * s, (bottom - top) / static_cast<float>(std::max<std::size_t>(slots, 1)));
    float y = top;
    char text[64];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The dots take a slot of their own, just before the first neighbour.
        if (gap && i == b.top.size()) {
            o.Label({0, y, fw, rowH}, "...", 26 * s, dim, TextAnchor::MiddleCenter, UiFont::Display);
            y += rowH;
        }
        const BoardEntry& e = *rows[i];
        const bool mine = !player_.id.empty() && e.id == player_.id;
        const UiRect row{20 * s, y, fw - 40 * s, rowH - 6 * s};
        o.Rect(row, mine ? Color{0.36f, 0.3f, 0.1f, 1} : panel, 12 * s);
        // Text follows the row's height when rows get tight: a slot of 41.5 leaves a row of 35.5
        // and a font of about 19.5 where 26 is the most.
        const float text1 = std::min(26 * s, row.height * 0.55f);
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(e.rank));
        o.Label({row.x + 10 * s, row.y, 64 * s, row.height}, text, text1, mine ? gold : dim, TextAnchor::MiddleLeft,
                UiFont::Display);
        const float nameX = row.x + 78 * s;
        // The play button needs 56 units at the right end; a row without one keeps a margin of 12.
        const float right = watch && !e.run.empty() ? row.x + row.width - 56 * s : row.x + row.width - 12 * s;
        o.Label({nameX, row.y, right - nameX - 120 * s, row.height * 0.58f}, mine ? e.name + "  (you)" : e.name,
                std::min(21 * s, row.height * 0.4f), mine ? gold : ink, TextAnchor::LowerLeft);
        o.Label({nameX, row.y + row.height * 0.58f, right - nameX - 120 * s, row.height * 0.42f}, e.date,
                std::min(15 * s, row.height * 0.3f), dim, TextAnchor::UpperLeft);
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(e.score));
        o.Label({right - 130 * s, row.y, 130 * s, row.height}, text, std::min(32 * s, row.height * 0.6f), ink,
                TextAnchor::MiddleRight, UiFont::Display);
        if (mine)
            o.Label({right - 172 * s, row.y, 34 * s, row.height}, kStarIcon, std::min(22 * s, row.height * 0.4f), gold,
                    TextAnchor::MiddleCenter, UiFont::Icon);
        if (watch && !e.run.empty()) {
            const UiRect play{row.x + row.width - 50 * s, row.y + (row.height - 40 * s) / 2, 40 * s, 40 * s};
            o.Rect(play, accent, 20 * s);
            o.Label(play, kPlayIcon, 18 * s, ink, TextAnchor::MiddleCenter, UiFont::Icon);
            std::snprintf(text, sizeof text, "LeaderboardWatch%lld", static_cast<long long>(e.rank));
            // The button keeps the rank and no reference to the entry, because the list may change
            // before it is pressed.
            const int64_t rank = e.rank;
            o.Control(text, play, [this, rank] { Watch(rank); });
        }
        y += rowH;
    }
}

}  // namespace sb::online
