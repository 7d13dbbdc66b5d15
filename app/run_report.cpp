/*
 * Turns the game's state after each frame into one result per lost run, and those results into a
 * JSON report. Observe hooks the lost event, opens or resumes a result, refreshes it from the live
 * counters and files it at game over. The cause of death takes a second path: the event handler
 * leaves it in pendingCause_ until Observe sees the game-over state. ToJson and Write only read
 * what was filed, so a run still going is not in the report.
 */
#include "app/run_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "characters/PlayerManager.h"
#include "run/AutoMap.h"
#include "run/GameManager.h"
#include "run/Player.h"
#include "screens/GStateManager.h"

namespace sb {

namespace {

// Why the run was lost, read while the lost event is raised (before the character is put away).
const char* CauseOfDeath(const GameManager& gm) {
    const Player* p = gm.player;
    if (!p) return "obstacle";
    // Air is tested before fog, so a long fall that also ends below the fog counts as "air".
    // Exactly 1.5 is already "air".
    if (!(p->onAirTime < 1.5f)) return "air";
    // The character must be more than 2 units under the fog line: with the fog at 10, a height of
    // 7.9 gives "fog" and 8 gives "obstacle".
    if (gm.playerGO && gm.playerGO->transform().position().y < gm.currentFogHeight - 2) return "fog";
    return "obstacle";
}

}  // namespace

void RunReport::Attach(GameManager* gm) {
    // Observe calls this every frame; without the pointer check each frame would add one more
    // handler to the event.
    if (!gm || gm == gameManager_) return;
    gameManager_ = gm;
    gm->OnLost.Add([this] {
        if (const GameManager* g = GameManager::instance()) pendingCause_ = CauseOfDeath(*g);
    });
}

void RunReport::Observe(World& world) {
    // Looked up once a frame: until the game scene is up, every look-up walks the world.
    GameManager* gm = GameManager::instance();
    Attach(gm);
    if (!gm) return;
    const PlayerManager* pm = PlayerManager::instance();
    const AutoMap* map = gm->autoMap;
    const int state = static_cast<int>(gm->state);
    if (state == static_cast<int>(eGameState::NORMAL) && !running_) {
        // A run starts from the menu; a continue goes on with the run that was lost last.
        if (lastState_ == static_cast<int>(eGameState::TOUCHTOPLAY) && !runs_.empty()) {
            // The lost result is taken back out of the list, so a continued run ends up as one
            // entry. startGems_ and startLoot_ stay as they were: a run begun at 100 gems, lost at
            // 107 and ended at 112 reports 12.
            current_ = runs_.back();
            current_.continued = true;
            runs_.pop_back();
        } else {
            current_ = RunResult{};
            startLoot_ = map ? map->lootCount : 0;
            startGems_ = pm ? pm->gem() : 0;
        }
        running_ = true;
    }
    if (running_) {
        if (state == static_cast<int>(eGameState::NORMAL)) ++current_.frames;
        // Refreshed before the game-over check below, so the filed result includes the counters of
        // the losing frame.
        current_.score = pm ? pm->score() : 0;
        current_.gems = pm ? pm->gem() - startGems_ : 0;
        current_.themeSwitches = map ? map->lootCount - startLoot_ : 0;
        if (state == static_cast<int>(eGameState::GAMEOVER)) {
            current_.cause = pendingCause_ ? pendingCause_ : "obstacle";
            pendingCause_ = nullptr;
            runs_.push_back(current_);
            running_ = false;
        } else if (state == static_cast<int>(eGameState::NONE)) {
            running_ = false;  // the run was abandoned without being lost
        }
    }
    lastState_ = state;
    // An ended run is an entry to the end screen.
    if (!screens_) screens_ = world.FindObjectOfType<GStateManager>();
    const GState* screen = screens_ ? screens_->currentState() : nullptr;
    // Only a change of screen counts, so staying on the end screen for many frames adds one. The
    // run is filed earlier in this call, which lets Session::AfterFrame take runs().back() once
    // the count rises.
    if (screen != lastScreen_) {
        lastScreen_ = screen;
        if (screen && screen->gameObject().name() == "End") ++endedRuns_;
    }
}

std::string RunReport::ToJson() const {
    // Made an array explicitly: with no runs the report then holds an empty list and not null.
    nlohmann::json runs = nlohmann::json::array();
    // Totals in 64 bits: the sums of many long runs do not wrap.
    int64_t frames = 0, score = 0, gems = 0, switches = 0;
    int best = 0, air = 0, fog = 0, obstacle = 0, pastFirst = 0, continued = 0;
    for (const RunResult& r : runs_) {
        runs.push_back({{"score", r.score},
                        {"gems", r.gems},
                        {"themeSwitches", r.themeSwitches},
                        {"cause", r.cause},
                        {"frames", r.frames},
                        {"continued", r.continued}});
        continued += r.continued;
        frames += r.frames;
        score += r.score;
        gems += r.gems;
        switches += r.themeSwitches;
        if (r.score > best) best = r.score;
        if (r.themeSwitches > 0) ++pastFirst;
        air += r.cause == "air";
        fog += r.cause == "fog";
        obstacle += r.cause == "obstacle";
    }
    nlohmann::json totals = {{"runs", static_cast<int>(runs_.size())},
                             {"score", score},
                             {"bestScore", best},
                             {"gems", gems},
                             {"themeSwitches", switches},
                             {"runsPastFirstThemeSwitch", pastFirst},
                             {"frames", frames},
                             {"continued", continued},
                             {"endedRuns", endedRuns_},
                             {"causes", {{"air", air}, {"fog", fog}, {"obstacle", obstacle}}}};
    return nlohmann::json{{"runs", runs}, {"totals", totals}}.dump(2) + "\n";
}

bool RunReport::Write(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Log::Error("Cannot write the report " + path);
        return false;
    }
    const std::string text = ToJson();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first so the file is closed even after a short write; it also flushes, so a
    // full disk may show only here.
    return std::fclose(f) == 0 && ok;
}

}  // namespace sb
