// Run records: what the writer writes the reader gives back; every damaged, cut, foreign or
// impossible record is refused with one line; a recorded session replays headless to the same
// runs, and a changed claim or a changed frame is found where it happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/replay.h"
#include "app/run_record.h"
#include "app/session.h"
#include "engine/input_feed.h"
#include "tests/temp_dir.h"

namespace {

using sb::FrameInput;
using sb::RecordedPointer;
using sb::RunRecord;

// A small record with every kind of field: two key changes, a tap and a drag, a resize, two runs.
RunRecord Fixture() {
    // Later tests change this record by index and by exact frame, so the order of the inputs
    // (press, release, drag, resize) and the counts below are part of their expectations.
    RunRecord r;
    r.gameVersion = "0.1.0";
    r.contentHash = 0x0123456789abcdefull;
    r.seed = 42;
    r.wallClockStart = 1'800'000'000;
    r.prefsJson = R"({"BEST":12,"SKIN":"cat"})";
    r.safeInsets[0] = 40;
    r.safeInsets[1] = 20;
    r.overrides = {"Player.speed=5"};
    r.services = {{"ads-fill", "0.5"}, {"fetch", "slow"}};
    // Frames count from 0, so 130 of them make 129 the last valid frame: the resize below sits
    // exactly on it, and the refusal test moves it to 130. A tick is 1/720 second, as 721 ticks
    // are refused for being longer than a second; 12 ticks are thus one frame at 60 per second.
    // The two odd values keep the lengths from being all equal.
    r.frameTicks.assign(130, 12);
    r.frameTicks[70] = 13;
    r.frameTicks[71] = 5;
    FrameInput space;  // Space pressed at frame 3, let go at frame 9
    space.frame = 3;
    // Keys are bit masks, one bit per key number. A press sets the bit in both held and down, and
    // the release at frame 9 sets it in up with nothing held any more; the parser refuses
    // sequences that break this order.
    space.held = space.down = 1u << static_cast<int>(sb::Key::Space);
    space.keyTaps = 1;
    FrameInput release;
    release.frame = 9;
    release.up = 1u << static_cast<int>(sb::Key::Space);
    FrameInput drag;
    drag.frame = 10;
    // Phases 0, 1 and 2 are the valid ones. The last point has a negative and a very large
    // coordinate on purpose: a drag may leave the screen and must still read back, while 1 << 30
    // is refused in a later test.
    drag.pointers = {{0, 0, 0, 4321, 8000}, {1, 0, 0, 4400, 7000}, {2, 0, 0, -16, 16 * 20000}};
    FrameInput resize;
    resize.frame = 129;
    resize.screenWidth = 1080;
    resize.screenHeight = 1920;
    resize.safeInsets[0] = 88;
    resize.safeInsets[3] = 12;
    r.inputs = {space, release, drag, resize};
    // The number of checkpoints has to fit the 130 frames: with one of these two taken away the
    // record no longer parses.
    r.checkpoints = {0xdeadbeef, 7};
    r.runs = {{60, {21, 1, 0, "fog", 40, false}}, {128, {202, 10, 8, "obstacle", 55, true}}};
    return r;
}

// Bitwise CRC-32 with the reflected polynomial, starting from all ones and inverted at the end;
// "123456789" gives 0xCBF43926. Keeping it here lets a test seal bytes it has altered itself,
// without going through the record writer.
uint32_t Crc32(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        // The cast matters where char is signed: a byte such as 0x80 would otherwise be
        // sign-extended and flip the upper 24 bits of the sum as well.
        c ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Replaces the bytes at `at` and seals the record again with a checksum that fits.
std::string Patched(std::string bytes, std::size_t at, const std::string& with) {
    // As many bytes go out as come in, so everything behind the patch keeps its offset. The
    // position must lie before the last four bytes, which are the old checksum and are cut off
    // next.
    bytes.replace(at, with.size(), with);
    bytes.resize(bytes.size() - 4);
    const uint32_t c = Crc32(bytes);
    // The checksum is stored low byte first: 0x11223344 is appended as 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(c >> (8 * i)));
    return bytes;
}

// Goes from record to bytes to record and compares field by field, so that a failure names the
// field, and then writes the parsed record once more to compare the bytes as a whole.
TEST(RunRecord, WhatIsWrittenReadsBackTheSame) {
    const RunRecord a = Fixture();
    const std::string bytes = sb::WriteRunRecord(a);
    RunRecord b;
    std::string error;
    ASSERT_TRUE(sb::ParseRunRecord(bytes, b, error)) << error;
    EXPECT_EQ(b.gameVersion, a.gameVersion);
    EXPECT_EQ(b.contentHash, a.contentHash);
    EXPECT_EQ(b.seed, a.seed);
    EXPECT_EQ(b.wallClockStart, a.wallClockStart);
    EXPECT_EQ(b.prefsJson, a.prefsJson);
    EXPECT_TRUE(std::equal(a.safeInsets, a.safeInsets + 4, b.safeInsets));
    EXPECT_EQ(b.overrides, a.overrides);
    EXPECT_EQ(b.services, a.services);
    EXPECT_EQ(b.frameTicks, a.frameTicks);
    // The sizes are asserted, not just expected, because the loop indexes both vectors with the
    // same counter.
    ASSERT_EQ(b.inputs.size(), a.inputs.size());
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        EXPECT_EQ(b.inputs[i].frame, a.inputs[i].frame);
        EXPECT_EQ(b.inputs[i].held, a.inputs[i].held);
        EXPECT_EQ(b.inputs[i].down, a.inputs[i].down);
        EXPECT_EQ(b.inputs[i].up, a.inputs[i].up);
        EXPECT_EQ(b.inputs[i].keyTaps, a.inputs[i].keyTaps);
        EXPECT_EQ(b.inputs[i].screenWidth, a.inputs[i].screenWidth);
        EXPECT_TRUE(std::equal(a.inputs[i].safeInsets, a.inputs[i].safeInsets + 4, b.inputs[i].safeInsets));
        ASSERT_EQ(b.inputs[i].pointers.size(), a.inputs[i].pointers.size());
        for (std::size_t k = 0; k < a.inputs[i].pointers.size(); ++k) {
            const RecordedPointer &p = a.inputs[i].pointers[k], &q = b.inputs[i].pointers[k];
            EXPECT_EQ(std::tie(p.phase, p.button, p.pointerId, p.x16, p.y16),
                      std::tie(q.phase, q.button, q.pointerId, q.x16, q.y16));
        }
    }
    EXPECT_EQ(b.checkpoints, a.checkpoints);
    ASSERT_EQ(b.runs.size(), 2u);
    EXPECT_EQ(b.runs[1].endFrame, 128u);
    EXPECT_TRUE(b.runs[1].result == a.runs[1].result);
    // Writing the parsed record again must give identical bytes. This also catches a stored value
    // that the comparisons above leave out, such as the screen height of an input.
    EXPECT_EQ(sb::WriteRunRecord(b), bytes);
}

// Tries each shorter prefix, the empty one included, then one flipped bit in each byte, then one
// byte too many.
TEST(RunRecord, EveryCutAndEveryDamagedByteIsRefusedWithOneLine) {
    const std::string bytes = sb::WriteRunRecord(Fixture());
    RunRecord r;
    std::string error;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ASSERT_FALSE(sb::ParseRunRecord(bytes.substr(0, n), r, error)) << "cut to " << n << " bytes";
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        // XOR with 0x10 flips exactly one bit, so the byte is certain to differ whatever it held.
        // The copy is made anew each time, so only one byte is damaged at once.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        ASSERT_FALSE(sb::ParseRunRecord(damaged, r, error)) << "byte " << at;
    }
    EXPECT_FALSE(sb::ParseRunRecord(bytes + "x", r, error));
}

// The writer stores these impossible values without objection and under a fitting checksum, so it
// is the parser's checks of the content that have to refuse them. The expected fragment of the
// message proves that the intended check spoke and not some other one.
TEST(RunRecord, RecordsThatCannotBeTrueAreRefused) {
    const RunRecord good = Fixture();
    // The change is a plain function pointer, so the lambdas in the table can't capture anything;
    // they work only on the record they are handed.
    struct Case {
        const char* what;
        void (*change)(RunRecord&);
        const char* says;
    };
    // Most values sit just past a limit. Frame 130 follows the last frame, 129; 721 ticks are one
    // more than a second; a run ending at frame 60 can span at most the 61 frames from 0 to 60, so
    // 62 is refused.
    const Case cases[] = {
        {"input frames out of order", [](RunRecord& r) { std::swap(r.inputs[2], r.inputs[3]); }, "input frame"},
        {"input after the last frame", [](RunRecord& r) { r.inputs.back().frame = 130; }, "after the last"},
        {"a key held without its press", [](RunRecord& r) { r.inputs[0].down = 0; }, "impossible order"},
        {"a key let go that was never held", [](RunRecord& r) { r.inputs[0].held = r.inputs[0].down = 0; },
         "impossible order"},
        {"a tap without a tap key", [](RunRecord& r) { r.inputs[1].keyTaps = 2; }, "impossible order"},
        {"a key beyond the engine's keys", [](RunRecord& r) { r.inputs[0].held = r.inputs[0].down = 1u << 20; },
         "held keys"},
        {"a pointer phase that does not exist", [](RunRecord& r) { r.inputs[2].pointers[0].phase = 3; },
         "pointer event"},
        {"a pointer far off the screen", [](RunRecord& r) { r.inputs[2].pointers[1].x16 = 1 << 30; }, "pointer"},
        {"a frame longer than a second", [](RunRecord& r) { r.frameTicks[5] = 721; }, "frame time"},
        {"a checksum missing", [](RunRecord& r) { r.checkpoints.pop_back(); }, "checkpoints"},
        {"runs out of order", [](RunRecord& r) { std::swap(r.runs[0], r.runs[1]); }, "end frame"},
        {"a run ending after the last frame", [](RunRecord& r) { r.runs[1].endFrame = 131; }, "after the last"},
        {"a run longer than the record", [](RunRecord& r) { r.runs[0].result.frames = 62; }, "frames of a run"},
        {"a negative score", [](RunRecord& r) { r.runs[0].result.score = -1; }, "score"},
        {"a screen of no pixels", [](RunRecord& r) { r.screenWidth = 0; }, "screen width"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good record, so changes never add up.
        RunRecord bad = good;
        c.change(bad);
        RunRecord r;
        std::string error;
        EXPECT_FALSE(sb::ParseRunRecord(sb::WriteRunRecord(bad), r, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    RunRecord r;
    std::string error;
    const std::string bytes = sb::WriteRunRecord(good);
    // The version is read from the byte at offset 4. The patched record carries a fitting
    // checksum, so the message can name the version instead of reporting damage.
    EXPECT_FALSE(sb::ParseRunRecord(Patched(bytes, 4, "\x02"), r, error));
    EXPECT_NE(error.find("format version 2"), std::string::npos) << error;
    // The limits are the largest size in bytes and the largest number of frames. Each call sets
    // one of them a single step too low, 129 against 130 frames in the second, and leaves the
    // other ample.
    EXPECT_FALSE(sb::ParseRunRecord(bytes, r, error, {bytes.size() - 1, 1000})) << "larger than the limit";
    EXPECT_FALSE(sb::ParseRunRecord(bytes, r, error, {1 << 20, 129})) << "more frames than the limit";
    EXPECT_NE(error.find("frame count"), std::string::npos) << error;
}

// A recorded autopilot session, made in this process.
RunRecord Recorded(uint64_t seed, int runs) {
    // The seed counts together with the seeded flag. Both are set so that a test asking for the
    // same seed and number of runs starts from the same options each time.
    sb::Options o;
    o.headless = true;
    o.autoplay = true;
    o.runs = runs;
    o.seed = seed;
    o.seeded = true;
    o.dataDir = sb::test::FreshDir("run_record");
    sb::Session session(o);
    std::string error;
    EXPECT_TRUE(session.Init(error)) << error;
    // Step returns false once the session has stopped after the requested runs. The frame bound
    // only keeps a session that never stops from hanging the test; callers then notice the wrong
    // number of runs.
    for (long f = 0; session.Step(sb::Session::kHeadlessFrame) && f < 200000; ++f) {
    }
    // The record is copied out before Finish, so what follows does not depend on the session's
    // state after it.
    RunRecord r = session.record();
    session.Finish();
    // The session ran on to its stop after the last end screen: the record as a file holds up to it.
    RunRecord parsed;
    // EXPECT is used because ASSERT returns without a value and can't stand in a function that
    // returns a record.
    EXPECT_TRUE(sb::ParseRunRecord(sb::WriteRunRecord(r), parsed, error)) << error;
    return parsed;
}

// Verifies one record twice in a row. The second pass would fail if the first left something
// behind in the process that changes how a run plays.
TEST(Replay, ARecordedSessionReplaysToTheSameRunsAgainAndAgain) {
    sb::Log::SetQuiet(true);
    const RunRecord r = Recorded(3, 2);
    ASSERT_EQ(r.runs.size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {  // each verification a fresh world in the same process
        const sb::Verification v = sb::VerifyRun(r);
        // Refused and not matching are different outcomes: a refused record was never judged, so
        // its other fields are looked at only after this assertion.
        ASSERT_FALSE(v.refused) << v.error;
        EXPECT_TRUE(v.match) << sb::VerdictJson(v);
        ASSERT_EQ(v.runs.size(), 2u);
        for (const sb::RunVerdict& run : v.runs) EXPECT_TRUE(run.match && run.replayed == run.claimed);
        EXPECT_EQ(v.framesReplayed, r.frames());
    }
    sb::Log::SetQuiet(false);
}

// Takes one good recording and spoils a copy in a different way each time: a claimed score, the
// frame of an input, the content hash, the stored preferences and finally the limit. The first two
// must end in a mismatch, the others in a refusal.
TEST(Replay, AChangedClaimOrFrameIsFoundWhereItHappened) {
    sb::Log::SetQuiet(true);
    const RunRecord r = Recorded(5, 2);
    ASSERT_EQ(r.runs.size(), 2u);

    RunRecord raised = r;
    // Only the claim changes; inputs and checkpoints stay true. The replay therefore runs exactly
    // as recorded, reaches the old score, and the first difference is the frame where that run
    // ends and its claim is compared.
    raised.runs[1].result.score += 1;
    sb::Verification v = sb::VerifyRun(raised);
    EXPECT_FALSE(v.match);
    EXPECT_TRUE(v.runs[0].match);
    EXPECT_FALSE(v.runs[1].match);
    EXPECT_EQ(v.runs[1].replayed.score, r.runs[1].result.score);
    EXPECT_EQ(v.firstDifferingFrame, static_cast<long>(r.runs[1].endFrame));
    // Exit codes: 0 for a match, 1 for a replay that differs, 2 for a record that was refused.
    EXPECT_EQ(sb::VerdictExitCode(v), 1);

    // A tap moved four frames later in the first run: the runs part from there on.
    RunRecord moved = r;
    std::size_t tap = 0;
    // The run's first frame is its end minus its length. With an end at 500 and 300 frames it
    // starts at 200, and the loop then stops at the first pointer input from frame 260 on.
    const uint32_t runStart = r.runs[0].endFrame - static_cast<uint32_t>(r.runs[0].result.frames);
    while (tap < moved.inputs.size() && (moved.inputs[tap].pointers.empty() || moved.inputs[tap].frame < runStart + 60))
        ++tap;
    ASSERT_LT(tap, moved.inputs.size());
    // The next input must lie more than four frames away. Otherwise the moved tap would land on it
    // or behind it, and the record would be refused for its order instead of being replayed to a
    // difference.
    ASSERT_TRUE(tap + 1 == moved.inputs.size() || moved.inputs[tap + 1].frame > moved.inputs[tap].frame + 4);
    const long at = moved.inputs[tap].frame;
    moved.inputs[tap].frame += 4;
    v = sb::VerifyRun(moved);
    EXPECT_FALSE(v.match);
    // Up to the tap's old frame both worlds get the same input, so no earlier frame can differ.
    // The difference shows at a checkpoint or a run's end, at the latest one checkpoint interval
    // after the tap's new frame.
    EXPECT_GE(v.firstDifferingFrame, at);
    EXPECT_LT(v.firstDifferingFrame, at + 4 + static_cast<long>(RunRecord::kCheckpointInterval)) << sb::VerdictJson(v);

    RunRecord foreign = r;
    foreign.contentHash ^= 1;
    v = sb::VerifyRun(foreign);
    EXPECT_TRUE(v.refused);
    EXPECT_NE(v.error.find("another version"), std::string::npos) << v.error;
    EXPECT_EQ(sb::VerdictExitCode(v), 2);

    RunRecord badPrefs = r;
    // Valid JSON, but an array where an object of preferences is needed.
    badPrefs.prefsJson = "[1]";
    EXPECT_TRUE(sb::VerifyRun(badPrefs).refused);
    EXPECT_TRUE(sb::VerifyRun(r, {r.frames() - 1}).refused) << "beyond the frame limit";
    sb::Log::SetQuiet(false);
}

// Watching (no window here: the session is driven as the window's loop drives it): whatever the
// player taps and presses is ignored, the run comes out as recorded; the back key leaves.
TEST(Replay, AWatchedReplayIgnoresThePlayerAndTheBackKeyLeaves) {
    sb::Log::SetQuiet(true);
    const RunRecord r = Recorded(3, 1);
    ASSERT_EQ(r.runs.size(), 1u);
    sb::Options o;  // windowed: the loop feeds input before each step
    o.replaySpeed = 3;
    {
        // The session gets the address of the record, so r has to outlive it; it is declared
        // outside this block for both sessions.
        sb::Session session(o, &r);
        std::string error;
        ASSERT_TRUE(session.Init(error)) << error;
        long steps = 0;
        for (bool more = true; more && steps < 100000; ++steps) {
            // The order is that of a window's loop: open the frame's input, feed it, then step.
            // Feeding after the step would leave the taps for the next one.
            sb::InputFeed feed(session.world().input());
            feed.BeginFrame();
            feed.FeedTap({static_cast<float>(steps % 500), 700});  // a player tapping all over the screen
            // Pressed on even steps, let go on odd ones, so Space is tapped over and over during
            // the replay.
            feed.FeedKey(sb::Key::Space, steps % 2 == 0);
            more = session.Step(1.0 / 60);
        }
        EXPECT_TRUE(session.replayDone());
        // A replaying session keeps a record of its own, which is what can be compared with the
        // original.
        ASSERT_EQ(session.record().runs.size(), 1u);
        EXPECT_TRUE(session.record().runs[0].result == r.runs[0].result);
        EXPECT_EQ(session.record().runs[0].endFrame, r.runs[0].endFrame);
        // After the record's last frame the game runs on a moment without input (the end screen
        // comes in): the checksums up to there are the recorded ones.
        const std::vector<uint32_t>& seen = session.record().checkpoints;
        // The three-iterator form of std::equal reads as many elements from the second range as
        // the first has, so the length must be assured before it.
        ASSERT_GE(seen.size(), r.checkpoints.size());
        EXPECT_TRUE(std::equal(r.checkpoints.begin(), r.checkpoints.end(), seen.begin()));
        // Three recorded frames a step at three times the speed, give or take the last.
        EXPECT_NEAR(static_cast<double>(steps), r.frames() / 3.0 + 120, 4.0) << "steps";
        session.Finish();
    }
    sb::Session session(o, &r);
    std::string error;
    ASSERT_TRUE(session.Init(error)) << error;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(session.Step(1.0 / 60));
    sb::InputFeed feed(session.world().input());
    feed.BeginFrame();
    // Press and release arrive within one frame; the back key must still count, and the very next
    // step ends the session.
    feed.FeedKey(sb::Key::Escape, true);
    feed.FeedKey(sb::Key::Escape, false);
    EXPECT_FALSE(session.Step(1.0 / 60));
    // Leaving early and reaching the end both make Step return false; these two flags tell them
    // apart.
    EXPECT_TRUE(session.replayLeft());
    EXPECT_FALSE(session.replayDone());
    session.Finish();
    sb::Log::SetQuiet(false);
}

// Runs a command through the shell, returns what it printed to standard output and puts its exit
// code into code.
std::string Shell(const std::string& cmd, int& code) {
    std::string out;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // pclose waits for the command to end and returns a wait status, not the exit code, hence
        // the decoding. A command killed by a signal gives -1.
        const int status = ::pclose(p);
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return out;
}

// The same promises checked from outside, through the program's command line, files and exit
// codes.
TEST(Replay, TheBinaryRecordsRunsAndJudgesTheirReplays) {
    const std::string dir = sb::test::FreshDir("replay_cli");
    const std::string file = dir + "/r.runs";
    std::remove(file.c_str());
    int code = -1;
    Shell(std::string(SB_BINARY) + " --headless --autoplay --runs 5 --seed 3 --record " + file + " --data-dir " + dir +
              "/D 2>/dev/null",
          code);
    ASSERT_EQ(code, 0);
    std::string out = Shell(std::string(SB_BINARY) + " --replay " + file + " --headless 2>/dev/null", code);
    EXPECT_EQ(code, 0) << out;
    std::istringstream lines(out);
    int matches = 0;
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off, a line that is no JSON comes back as a discarded value, so
        // the assertion can print it.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        matches += j["match"].get<bool>();
    }
    EXPECT_EQ(matches, 5) << out;

    // The last and the best run are kept in the data folder and replay as well.
    for (const char* kept : {sb::Session::kLastRunFile, sb::Session::kBestRunFile}) {
        out = Shell(std::string(SB_BINARY) + " --replay " + dir + "/D/" + kept + " --headless 2>/dev/null", code);
        EXPECT_EQ(code, 0) << kept << ": " << out;
    }

    std::string bytes, error;
    ASSERT_TRUE(sb::ReadRunRecordFile(file, bytes, error)) << error;
    RunRecord r;
    ASSERT_TRUE(sb::ParseRunRecord(bytes, r, error)) << error;
    r.runs[2].result.score += 1;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next command opens it.
    std::ofstream(dir + "/raised.runs", std::ios::binary) << sb::WriteRunRecord(r);
    out = Shell(std::string(SB_BINARY) + " --replay " + dir + "/raised.runs --headless 2>/dev/null", code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("\"firstDifferingFrame\":" + std::to_string(r.runs[2].endFrame)), std::string::npos) << out;

    std::ofstream(dir + "/cut.runs", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output is thrown away, so only the error message is captured.
    out = Shell(std::string(SB_BINARY) + " --replay " + dir + "/cut.runs --headless 2>&1 >/dev/null", code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("bad run record"), std::string::npos) << out;
}

}  // namespace
