// Watches the run controller and the screens frame by frame and keeps one record per finished run
// (score, gems, theme switches, cause of death, frames, whether it was continued); counts the
// ended runs (end screens reached); writes them as JSON with totals.
#pragma once

#include <string>
#include <vector>

#include "app/run_record.h"
#include "platform/engine.h"

class GStateManager;
class GameManager;

namespace sb {

class RunReport {
public:
    // Call once after every frame.
    void Observe(World& world);
    const std::vector<RunResult>& runs() const { return runs_; }
    // End screens reached so far.
    int endedRuns() const { return endedRuns_; }
    // The JSON text of the report.
    std::string ToJson() const;
    bool Write(const std::string& path) const;

private:
    void Attach(GameManager* gm);

    std::vector<RunResult> runs_;
    RunResult current_;
    bool running_ = false;  // a run is being recorded
    int lastState_ = 0;
    int startLoot_ = 0;
    int startGems_ = 0;
    const char* pendingCause_ = nullptr;
    const void* gameManager_ = nullptr;
    const void* lastScreen_ = nullptr;
    GStateManager* screens_ = nullptr;
    int endedRuns_ = 0;
};

}  // namespace sb
