// A run record: everything the runs of one program session depend on, from its first frame to the
// end screen of its last finished run, and the results those runs reached. A replay needs nothing
// but the record. The byte format is written down in docs/run-record.md; records are outside
// input (they arrive over the network), so the reader checks every field and refuses with one line.
//
// What keeps a record replaying alike on every build (release, sanitizers, clang, the web page):
// - frame times are quantized to ticks of 1/720 s before the game sees them, and the input as the
//   frame sees it (pointer positions rounded to 1/16 px first) is what is recorded;
// - the simulation reads nothing outside the record: no real time, no unordered iteration, no
//   answer of a service that is not scheduled by the world's clock;
// - no floating-point contraction (-ffp-contract=off in every build) and no transcendental function
//   of the C library in the code that shapes a run (platform/portable_math.h; a test scans for it);
// - the promotion's clock is the record's local start time plus the game's time;
// - a state checksum every 60 frames lets a replay name the first frame where it parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

// One finished run as the game reports it.
struct RunResult {
    int score = 0;
    int gems = 0;            // gems collected in the run
    int themeSwitches = 0;   // theme switches the track made in the run
    std::string cause;       // "air", "fog" or "obstacle"
    long frames = 0;         // frames in which the character ran
    bool continued = false;  // the run went on after a continue for a rewarded video
};
bool operator==(const RunResult& a, const RunResult& b);

// A finished run in a record: its result and the frame (0-based) after which its end screen was
// reached.
struct RecordedRun {
    uint32_t endFrame = 0;
    RunResult result;
};

// One pointer event as the frame saw it: positions in sixteenths of a pixel.
struct RecordedPointer {
    uint8_t phase = 0;  // PointerPhase: 0 down, 1 move, 2 up
    uint8_t button = 0;
    int32_t pointerId = 0;
    int32_t x16 = 0, y16 = 0;
};

// The input of one frame that was not quiet: keys (one bit per engine Key), pointer events, or a
// new screen size. A frame without an entry saw no events and the held keys of the frame before.
struct FrameInput {
    uint32_t frame = 0;
    uint32_t held = 0, down = 0, up = 0;
    uint8_t keyTaps = 0;
    std::vector<RecordedPointer> pointers;
    int32_t screenWidth = 0, screenHeight = 0;  // 0: as before
    int32_t safeInsets[4] = {};                 // top, bottom, left, right, with a new screen size
};

struct RunRecord {
    static constexpr uint32_t kFormatVersion = 1;
    // Frame times are whole ticks of 1/720 s: 30, 60, 90, 120, 144 and 240 Hz frames are exact.
    static constexpr uint32_t kTicksPerSecond = 720;
    static constexpr uint32_t kCheckpointInterval = 60;  // frames between two state checksums

    std::string gameVersion;
    uint64_t contentHash = 0;  // of the sources that shape a run (app/run_record.cpp)
    uint64_t seed = 1;
    int64_t wallClockStart = 0;  // the local date and time at the start, read as UTC (ApplicationInfo)
    int32_t screenWidth = 540, screenHeight = 960;
    int32_t safeInsets[4] = {};  // top, bottom, left, right: a notch's or home indicator's pixels
    float screenDpi = 160;
    std::string prefsJson;               // the preferences store at the start, as one JSON object
    std::vector<std::string> overrides;  // --set Component.field=value, in order
    // The simulated services' settings (sdk/sdk_config.h), as name and value, in order.
    std::vector<std::pair<std::string, std::string>> services;

    std::vector<uint16_t> frameTicks;  // each frame's time step
    std::vector<FrameInput> inputs;    // in frame order
    // A checksum of the game's state after every kCheckpointInterval-th frame.
    std::vector<uint32_t> checkpoints;
    std::vector<RecordedRun> runs;  // the claimed results, in order of their end

    uint32_t frames() const { return static_cast<uint32_t>(frameTicks.size()); }
    // Seconds of play the record holds.
    double seconds() const;
};

struct RunRecordLimits {
    std::size_t maxBytes = 8u << 20;
    uint32_t maxFrames = 4'000'000;  // about 18 hours at 60 frames a second
};

// Reads a record; on any fault returns false with one line in `error` saying what is wrong.
bool ParseRunRecord(std::string_view bytes, RunRecord& out, std::string& error,
                    const RunRecordLimits& limits = RunRecordLimits{});
// The record's bytes.
std::string WriteRunRecord(const RunRecord& record);

// The CRC-32 (IEEE) a record ends with, over every byte before it.
uint32_t RunRecordChecksum(std::string_view bytes);

// Reads a record file: a regular file of at most `maxBytes`; false with one line in `error`.
bool ReadRunRecordFile(const std::string& path, std::string& bytes, std::string& error,
                       std::size_t maxBytes = RunRecordLimits{}.maxBytes);

// The content hash of this build (same on every build of the same sources) and its game version.
uint64_t BuildContentHash();

}  // namespace sb
