/*
 * Queues sign-ins, reported scores and their results, and settles them at frame boundaries, so a
 * callback never runs inside the call that asked for it. ReportScore puts a score at the end of
 * waiting_ and Flush tries to write the queue at once. If the database is locked the rest stays
 * queued, and OnFrameBoundary counts down to the next try. The boundary then hands out results,
 * opens the screen if asked, and draws it from rows_ and best_, which Refresh copies from the
 * store. What is still queued at destruction goes to a side file that the next Initialize reads.
 */
#include "sdk/game_services_sim.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "engine/data_file.h"
#include "engine/system_overlay.h"

namespace sb::sdk {

namespace {
// Room for the nine seeded rivals and the player; Draw also divides the screen height by it.
constexpr int kRows = 10;
constexpr const char* kWaitingSuffix = ".waiting";
constexpr const char* kCloseIcon = "\xef\x80\x8d";  // U+F00D, a cross
constexpr const char* kStarIcon = "\xef\x80\x85";   // U+F005, a star
}  // namespace

SimGameServices::SimGameServices(World& world, std::string databasePath) : path_(std::move(databasePath)) {
    clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
    AttachTo(world);
}

SimGameServices::~SimGameServices() {
    if (&gameServices() == this) InstallGameServices(nullptr);
    if (waiting_.empty()) return;
    // The last chance for scores still waiting: a short wait for the lock is no frame's time now.
    store_.SetBusyTimeout(100);
    Flush();
    if (waiting_.empty() || path_.empty()) return;
    // Kept beside the database for the next start. Writing a score twice changes nothing (a
    // board keeps each player's best), so a crash before the file is removed loses nothing.
    std::string text;
    // The board goes last because it may contain spaces: a line reads like "1700000000 250 main".
    for (const Waiting& w : waiting_)
        text += std::to_string(w.at) + " " + std::to_string(w.score) + " " + w.board + "\n";
    if (!ReplaceFile(path_ + kWaitingSuffix, text.data(), text.size(), true))
        Log::Warning("Game services: " + std::to_string(waiting_.size()) +
                     " score(s) could not be stored: the leaderboard database stayed locked");
}

void SimGameServices::LoadWaiting() {
    std::string text;
    if (path_.empty() || ReadRegularFile(path_ + kWaitingSuffix, 64u << 10, text) != ReadOutcome::Ok) return;
    // Set even if no line parses, so the file is removed once a Flush empties the queue.
    keptFile_ = true;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        long long when = 0, score = 0;
        int used = 0;
        // %n is not counted in the return value, hence 2. It gives the offset of the board name:
        // for "1700000000 250 main" used is 15 and the rest is "main". A line without a board ends
        // at used and is skipped, as is a negative score.
        if (std::sscanf(line.c_str(), "%lld %lld %n", &when, &score, &used) == 2 && used > 0 &&
            static_cast<std::size_t>(used) < line.size() && score >= 0)
            waiting_.push_back({line.substr(static_cast<std::size_t>(used)), score, when});
    }
}

namespace {
// Frame boundaries between tries to write into a locked database (about half a second).
constexpr int kRetryFrames = 30;
}  // namespace

void SimGameServices::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    std::string error;
    if (!store_.Open(path_.empty() ? ":memory:" : path_, error)) {
        // A lock is temporary, so opening is left to Flush; after another error the store stays
        // closed.
        if (store_.busy())
            openWaits_ = true;
        else
            Log::Warning("Game services: the leaderboard database " + path_ + " cannot be opened: " + error);
    }
    board_ = store_.LatestBoard();
    // Scores of an earlier session that found the database locked until its end.
    LoadWaiting();
    if (!waiting_.empty() && (store_.isOpen() || openWaits_)) Flush();
}

void SimGameServices::Authenticate(Result done) {
    if (!initialized_) Initialize();
    // Only queued: the outcome is decided at the next boundary, from the state of the store then.
    signIns_.push_back(std::move(done));
}

void SimGameServices::ReportScore(int64_t score, std::string_view leaderboardId, Result done) {
    bool ok = false;
    if (signedIn_ && !leaderboardId.empty()) {
        waiting_.push_back({std::string(leaderboardId), score, clock ? clock() : 0});
        Flush();
        // True only if the whole queue drained. Behind a lock the caller gets false, though the
        // score stays queued and is written later; a score below the player's best still counts as
        // success.
        ok = waiting_.empty();
    }
    results_.emplace_back(std::move(done), ok);
}

void SimGameServices::NoteBusy() {
    // Restarts the countdown on each failed try, while the warning below appears once until the
    // queue has drained.
    retryIn_ = kRetryFrames;
    if (warned_) return;
    warned_ = true;
    Log::Warning("Game services: the leaderboard database " + path_ +
                 " is locked by another program; scores wait and are stored once it is free");
}

void SimGameServices::Flush() {
    if (!store_.isOpen()) {
        if (!openWaits_) {
            // The store is closed for good, so nothing queued could be written.
            waiting_.clear();
            return;
        }
        std::string error;
        if (!store_.Open(path_, error)) {
            if (store_.busy()) return NoteBusy();
            openWaits_ = false;
            waiting_.clear();
            Log::Warning("Game services: the leaderboard database " + path_ + " cannot be opened: " + error);
            return;
        }
        openWaits_ = false;
        // Initialize could not read the latest board while the database was locked.
        if (board_.empty()) board_ = store_.LatestBoard();
    }
    while (!waiting_.empty()) {
        const Waiting& w = waiting_.front();
        // Rivals go in before the player's score. Were the order reversed, a lock between the two
        // writes would leave a board that HasScores reports as filled and that never gets its
        // rivals. Repeating the seeding is harmless, since Report skips entries that do not beat a
        // stored best.
        const bool stored =
            (store_.HasScores(w.board) || SeedRivals(w.board, w.at)) && store_.Report(w.board, kPlayer, w.score, w.at);
        // The score stays at the front, so order is kept: if the second of three meets the lock,
        // the second and third remain. Other failures fall through and drop the score, so that it
        // cannot block those behind it.
        if (!stored && store_.busy()) return NoteBusy();
        if (stored) {
            board_ = w.board;
        } else {
            Log::Warning("Game services: a score was not stored in " + path_);
        }
        // Ends the life of w, which refers to this element; board_ has its own copy by now.
        waiting_.erase(waiting_.begin());
    }
    if (warned_) Log::Info("Game services: the waiting scores are stored");
    warned_ = false;
    // Removed only after every queued score is in the database, so a crash before this point can
    // replay the file.
    if (keptFile_) ::unlink((path_ + kWaitingSuffix).c_str());
    keptFile_ = false;
    if (shown_) Refresh();
}

// A new board on the test network comes with a few other players' bests from the last days.
bool SimGameServices::SeedRivals(std::string_view board, int64_t now) {
    static const struct {
        const char* name;
        int score;
    } kRivals[] = {{"Mila", 312}, {"Jonas", 247}, {"Aiko", 196}, {"Ravi", 158}, {"Lena", 121},
                   {"Tomas", 94}, {"Noor", 70},   {"Felix", 47}, {"Yuki", 29}};
    std::vector<LeaderboardEntry> rivals;
    // Dates step back 13 hours from the time of the report: 7, 20, 33 and so on up to 111 hours
    // for the ninth rival. Being older, a rival ranks above the player on an equal score.
    int64_t hoursAgo = 7;
    for (const auto& r : kRivals) {
        rivals.push_back({r.name, r.score, now - hoursAgo * 3600});
        hoursAgo += 13;
    }
    return store_.Report(board, rivals);
}

void SimGameServices::ShowLeaderboardUI() {
    if (signedIn_) opening_ = true;
}

void SimGameServices::Refresh() {
    rows_ = store_.Top(board_, kRows);
    best_ = store_.Best(board_, kPlayer);
}

void SimGameServices::OnFrameBoundary(World& world) {
    // The countdown moves only while scores wait; after NoteBusy sets 30, the 30th boundary tries
    // again.
    if (!waiting_.empty() && --retryIn_ <= 0) Flush();
    if (!signIns_.empty()) {
        // A database that is merely locked counts as signed in, because scores can be queued for
        // it.
        signedIn_ = store_.isOpen() || openWaits_;
        for (Result& done : signIns_) delivering_.emplace_back(std::move(done), signedIn_);
        signIns_.clear();
    }
    // Callbacks may call Authenticate or ReportScore, which append to signIns_ and results_.
    // Walking a separate list keeps the iteration valid and leaves those new requests for the next
    // boundary.
    for (auto& r : results_) delivering_.push_back(std::move(r));
    results_.clear();
    for (auto& [done, ok] : delivering_)
        if (done) done(ok);
    delivering_.clear();
    // Checked after the callbacks, so a sign-in callback that calls ShowLeaderboardUI gets the
    // screen in this same frame.
    if (opening_) {
        opening_ = false;
        shown_ = true;
        Refresh();
    }
    if (shown_) Draw(SystemOverlay::Of(world), world.app().screenWidth(), world.app().screenHeight());
}

void SimGameServices::Draw(SystemOverlay& o, int w, int h) {
    // Sizes are laid out for a width of 540 and scaled: at 1080 wide s is 2 and the header is 300
    // high.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), s = fw / 540.0f;
    const Color ink{0.96f, 0.97f, 1, 1}, dim{0.62f, 0.66f, 0.78f, 1}, gold{0.98f, 0.8f, 0.2f, 1};
    o.SetModal([this] { shown_ = false; });
    o.Rect({0, 0, fw, fh}, {0.06f, 0.08f, 0.14f, 1});
    o.Rect({0, 0, fw, 150 * s}, {0.1f, 0.14f, 0.26f, 1});
    o.Label({28 * s, 30 * s, fw - 120 * s, 56 * s}, "Leaderboard", 44 * s, ink, TextAnchor::MiddleLeft,
            UiFont::Display);
    o.Label({28 * s, 90 * s, fw - 120 * s, 34 * s}, "High score - simulated game services", 19 * s, dim,
            TextAnchor::MiddleLeft);
    const UiRect close{fw - 84 * s, 45 * s, 60 * s, 60 * s};
    o.Rect(close, {0.26f, 0.55f, 0.95f, 1}, 30 * s);
    o.Label(close, kCloseIcon, 30 * s, ink, TextAnchor::MiddleCenter, UiFont::Icon);
    o.Control("LeaderboardClose", close, [this] { shown_ = false; });
    if (rows_.empty()) {
        o.Label({0, fh * 0.4f, fw, 60 * s}, "No scores yet", 30 * s, dim);
        return;
    }
    // The 200 covers the 175 above the first row and 25 below the last. At 540 by 960 this gives
    // min(78, 76) = 76, so ten rows end at 927 with their gaps; a taller screen stops at 78.
    const float rowH = std::min(78 * s, (fh - 200 * s) / kRows);
    float y = 175 * s;
    bool marked = false;
    char text[64];
    for (std::size_t i = 0; i < rows_.size(); ++i, y += rowH) {
        const LeaderboardEntry& e = rows_[i];
        // At most one row is marked, the first that matches the player's name and best score.
        const bool mine = !marked && e.player == kPlayer && e.score == best_;
        marked = marked || mine;
        const UiRect row{20 * s, y, fw - 40 * s, rowH - 8 * s};
        o.Rect(row, mine ? Color{0.36f, 0.3f, 0.1f, 1} : Color{0.12f, 0.15f, 0.24f, 1}, 12 * s);
        std::snprintf(text, sizeof text, "%zu", i + 1);
        o.Label({row.x + 12 * s, row.y, 50 * s, row.height}, text, 28 * s, mine ? gold : dim, TextAnchor::MiddleLeft,
                UiFont::Display);
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(e.score));
        o.Label({row.x + 70 * s, row.y, 150 * s, row.height}, text, 34 * s, ink, TextAnchor::MiddleLeft,
                UiFont::Display);
        const std::time_t t = static_cast<std::time_t>(e.at);
        std::tm local{};
        // Stored times are UTC seconds; the screen shows them in the device's time zone.
        localtime_r(&t, &local);
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
        // The name sits at the bottom of the upper half and the date at the top of the lower half,
        // so the two lines meet at the row's middle.
        o.Label({row.x + 220 * s, row.y, row.width - 232 * s, row.height * 0.5f}, e.player, 20 * s, ink,
                TextAnchor::LowerRight);
        o.Label({row.x + 220 * s, row.y + row.height * 0.5f, row.width - 232 * s, row.height * 0.5f}, text, 17 * s, dim,
                TextAnchor::UpperRight);
        if (mine) {
            o.Label({row.x + 178 * s, row.y, 30 * s, row.height}, kStarIcon, 24 * s, gold, TextAnchor::MiddleLeft,
                    UiFont::Icon);
            o.Label({row.x + 208 * s, row.y, 120 * s, row.height}, "Your best", 20 * s, gold, TextAnchor::MiddleLeft);
        }
    }
}

}  // namespace sb::sdk
