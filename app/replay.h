// Verifying a run record by replaying it headless: a fresh world from the record's start state,
// the record's frame times and input frame by frame, and the replayed results and state checksums
// compared with the claimed ones. No window, GL or sound device; nothing is written to disk.
//
// Threads: the engine keeps one current world per process and the game's singletons are
// process-wide, so one verification runs at a time in a process (call it from one thread, or
// from several under one lock); for parallel verification use several processes. Calls in a row
// are independent: each builds and drops its own world.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_record.h"

namespace sb {

class World;

struct VerifyLimits {
    uint32_t maxFrames = RunRecordLimits{}.maxFrames;  // a longer record is refused before it runs
};

// One claimed run and what the replay made of it.
struct RunVerdict {
    uint32_t endFrame = 0;
    RunResult claimed;
    bool replayedRun = false;  // the replay reached an end screen for this run
    RunResult replayed;
    uint32_t replayedEndFrame = 0;
    bool match = false;
};

struct Verification {
    // Set when the record cannot be replayed by this build (another game version or content, a
    // bad start state): `error` is one line, and nothing was compared.
    bool refused = false;
    std::string error;
    bool match = false;  // every claimed run and every checksum matched
    std::vector<RunVerdict> runs;
    // The first frame whose checksum or run end differs (-1 when none). The two runs parted at or
    // before it, after the checksum before it.
    long firstDifferingFrame = -1;
    long firstDifferingChecksum = -1;  // the first frame whose checksum differs (-1 when none)
    uint32_t framesReplayed = 0;
};

Verification VerifyRun(const RunRecord& record, const VerifyLimits& limits = VerifyLimits{});
// Parses, then verifies; a record that does not parse is refused with the parser's line.
Verification VerifyRunBytes(std::string_view bytes, const VerifyLimits& limits = VerifyLimits{});

// The verdict as JSON lines, one per claimed run (one line without a run for a record that
// claims none): {"run","endFrame","recorded","replayed","match"[,"firstDifferingFrame"]}.
std::string VerdictJson(const Verification& v);
// 0 on a match, 1 on a mismatch, 2 for a refused record (the exit codes of --replay).
int VerdictExitCode(const Verification& v);

// A checksum of what a run's outcome shows frame by frame: the random numbers drawn so far, the
// frame count and clock, the run controller's state, score and gems, the character's position.
uint32_t StateChecksum(World& world);

// Frame times as whole ticks of 1/720 s. A window's frame times jitter; the quantizer keeps the
// tick count of the frame before while the simulated clock stays within 2 ticks (2.8 ms) of the
// real one, then moves one tick towards it (the whole way when it is more than 4 ticks off), so
// steady frames record as long runs of equal ticks and the two clocks never drift apart.
class FrameTicks {
public:
    uint16_t Next(double realSeconds);

private:
    double owed_ = 0;  // real time not yet simulated, in ticks
    uint16_t last_ = 0;
};

}  // namespace sb
