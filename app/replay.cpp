/*
 * Replays a recorded run in a headless Session and reports where it departs from what the record
 * claims. VerifyRunBytes parses the bytes and hands over to VerifyRun, which steps the session to
 * its end, then compares checkpoints and run results and keeps the earliest difference.
 * VerdictJson and VerdictExitCode turn that outcome into output. StateChecksum condenses the
 * world's state into 32 bits, and FrameTicks turns real frame times into whole ticks.
 */
#include "app/replay.h"

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/session.h"
#include "characters/PlayerManager.h"
#include "run/AutoMap.h"
#include "run/GameManager.h"

namespace sb {

namespace {

struct Fnv {
    uint32_t h = 2166136261u;
    // Xor before multiply is the FNV-1a order; the product wraps at 32 bits by design.
    void Byte(uint8_t b) { h = (h ^ b) * 16777619u; }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // Hashes the bit pattern, so the smallest difference in a float shows, and 0 and -0 count as
    // different.
    void F32(float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void F64(double d) {
        uint64_t v = 0;
        std::memcpy(&v, &d, 8);
        U64(v);
    }
};

nlohmann::json ResultJson(const RunResult& r) {
    return {{"score", r.score}, {"gems", r.gems},     {"themeSwitches", r.themeSwitches},
            {"cause", r.cause}, {"frames", r.frames}, {"continued", r.continued}};
}

}  // namespace

// The order and width of what is fed in are part of the result: adding, dropping or moving a value
// changes the checksum, and checkpoints recorded before no longer match.
uint32_t StateChecksum(World& world) {
    Fnv f;
    const Random& rnd = world.random();
    for (int i = 0; i < 4; ++i) f.U32(rnd.StateWord(i));
    f.U64(world.time().frameCount);
    f.F64(world.time().unscaledTime);
    f.F64(world.time().time);
    // Without a controller, map or player object nothing is fed in for it.
    if (const GameManager* gm = GameManager::instance()) {
        f.U32(static_cast<uint32_t>(gm->state));
        if (gm->autoMap) f.U32(static_cast<uint32_t>(gm->autoMap->lootCount));
        if (gm->playerGO) {
            const Vector3 p = gm->playerGO->transform().position();
            f.F32(p.x);
            f.F32(p.y);
            f.F32(p.z);
        }
    }
    if (const PlayerManager* pm = PlayerManager::instance()) {
        f.U32(static_cast<uint32_t>(pm->score()));
        f.U32(static_cast<uint32_t>(pm->gem()));
    }
    return f.h;
}

uint16_t FrameTicks::Next(double realSeconds) {
    // A zero, negative or non-finite time counts as no time at all, so it cannot spoil `owed_`.
    const double real = std::isfinite(realSeconds) && realSeconds > 0 ? realSeconds * RunRecord::kTicksPerSecond : 0;
    const double want = owed_ + real;
    double ticks = last_;
    // Past the tolerance one tick closer (a small step records in one byte); far off (a stall, a
    // new rate) the whole way at once.
    const double off = want - ticks;
    // At 12.168 ticks a frame after steady 12s, the debt grows by 0.168 each time; the twelfth
    // frame is 2.016 off, so it gets 13 ticks and leaves 1.016 owed. A first frame of 12 ticks
    // starts from 0 and jumps straight to 12.
    if (std::fabs(off) > 4.0)
        ticks = std::floor(want + 0.5);
    else if (std::fabs(off) > 2.0)
        ticks += off > 0 ? 1 : -1;
    if (ticks < 0) ticks = 0;
    if (ticks > RunRecord::kTicksPerSecond) ticks = RunRecord::kTicksPerSecond;
    // Measured after the clamps: a stall of 2 s wants 1440 ticks, gets 720, and of the 720 left
    // only 4 stay owed.
    owed_ = want - ticks;
    // Real time the record cannot hold (a frame beyond a second) is let go rather than owed.
    if (owed_ > 4.0) owed_ = 4.0;
    last_ = static_cast<uint16_t>(ticks);
    return last_;
}

Verification VerifyRun(const RunRecord& record, const VerifyLimits& limits) {
    Verification v;
    if (record.frames() > limits.maxFrames) {
        v.refused = true;
        v.error = "bad run record: " + std::to_string(record.frames()) + " frames, more than the limit of " +
                  std::to_string(limits.maxFrames);
        return v;
    }
    Options options;
    options.headless = true;
    Session session(options, &record);
    if (!session.Init(v.error)) {
        v.refused = true;
        return v;
    }
    while (session.Step(Session::kHeadlessFrame)) {
    }
    const RunRecord& replayed = session.record();
    v.framesReplayed = replayed.frames();
    session.Finish();

    // Keeps the smallest frame seen, so the checks below may report in any order.
    auto differs = [&v](long frame) {
        if (v.firstDifferingFrame < 0 || frame < v.firstDifferingFrame) v.firstDifferingFrame = frame;
    };
    for (std::size_t i = 0; i < record.checkpoints.size(); ++i)
        if (i >= replayed.checkpoints.size() || replayed.checkpoints[i] != record.checkpoints[i]) {
            // Checkpoint i belongs to the last frame of its interval, hence the -1. Later
            // checkpoints are not looked at, as the first difference is the one reported.
            v.firstDifferingChecksum = static_cast<long>((i + 1) * RunRecord::kCheckpointInterval - 1);
            differs(v.firstDifferingChecksum);
            break;
        }
    for (std::size_t i = 0; i < record.runs.size(); ++i) {
        RunVerdict r;
        r.endFrame = record.runs[i].endFrame;
        r.claimed = record.runs[i].result;
        if (i < replayed.runs.size()) {
            r.replayedRun = true;
            r.replayed = replayed.runs[i].result;
            r.replayedEndFrame = replayed.runs[i].endFrame;
        }
        r.match = r.replayedRun && r.replayed == r.claimed && r.replayedEndFrame == r.endFrame;
        // When both runs ended, the two had parted by the earlier of the end frames.
        if (!r.match) differs(r.replayedRun ? std::min(r.endFrame, r.replayedEndFrame) : r.endFrame);
        v.runs.push_back(std::move(r));
    }
    // A replay that ends a run the record does not claim parts from it there.
    if (replayed.runs.size() > record.runs.size()) differs(replayed.runs[record.runs.size()].endFrame);
    v.match = v.firstDifferingFrame < 0;
    return v;
}

Verification VerifyRunBytes(std::string_view bytes, const VerifyLimits& limits) {
    RunRecord record;
    Verification v;
    RunRecordLimits parse;
    parse.maxFrames = limits.maxFrames;
    if (!ParseRunRecord(bytes, record, v.error, parse)) {
        v.refused = true;
        return v;
    }
    return VerifyRun(record, limits);
}

std::string VerdictJson(const Verification& v) {
    if (v.refused) return nlohmann::json{{"error", v.error}, {"match", false}}.dump() + "\n";
    std::string out;
    auto line = [&out, &v](nlohmann::json j) {
        if (!v.match) j["firstDifferingFrame"] = v.firstDifferingFrame;
        out += j.dump() + "\n";
    };
    // A record without runs still gets one line, so its checksum verdict is visible.
    if (v.runs.empty()) line({{"run", nullptr}, {"frames", v.framesReplayed}, {"match", v.match}});
    for (std::size_t i = 0; i < v.runs.size(); ++i) {
        const RunVerdict& r = v.runs[i];
        // A run counts as matched only if no checksum differed up to its end. A run that ended
        // before the first bad checksum keeps match true, though its line still carries
        // firstDifferingFrame.
        line({{"run", i + 1},
              {"endFrame", r.endFrame},
              {"recorded", ResultJson(r.claimed)},
              {"replayed", r.replayedRun ? ResultJson(r.replayed) : nlohmann::json(nullptr)},
              {"match", r.match && !(v.firstDifferingChecksum >= 0 && v.firstDifferingChecksum <= r.endFrame)}});
    }
    return out;
}

int VerdictExitCode(const Verification& v) { return v.refused ? 2 : v.match ? 0 : 1; }

}  // namespace sb
