// The run record's bytes: little-endian, unsigned LEB128 varints, zigzag for signed values, a
// CRC-32 over everything before it at the end (docs/run-record.md).
#include "app/run_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/input_feed.h"
#include "switchback_content_hash.h"

namespace sb {

// VerifyRun judges a replayed run with this comparison, so a value left out here can differ
// without causing a mismatch.
bool operator==(const RunResult& a, const RunResult& b) {
    return a.score == b.score && a.gems == b.gems && a.themeSwitches == b.themeSwitches && a.cause == b.cause &&
           a.frames == b.frames && a.continued == b.continued;
}

// Sums whole ticks and divides once, so no rounding builds up: 60 frames of 12 ticks are 720
// ticks, exactly 1 second.
double RunRecord::seconds() const {
    uint64_t ticks = 0;
    for (const uint16_t t : frameTicks) ticks += t;
    return static_cast<double>(ticks) / kTicksPerSecond;
}

uint64_t BuildContentHash() { return SB_CONTENT_HASH; }

bool ReadRunRecordFile(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes) {
    bytes.clear();
    // Opened without waiting: a FIFO in its place is refused, never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read the run record " + path + ": " + std::strerror(errno);
        return false;
    }
    // Checks the open descriptor rather than the path, so the file examined is the one that is
    // read. A directory can be opened for reading too, and is refused here.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "the run record " + path + " is not a regular file";
        return false;
    }
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            // The message is built before close, which may change errno.
            error = "cannot read the run record " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (r == 0) break;
        // Tested before appending, so `bytes` never grows past maxBytes; a file of exactly that
        // size is accepted. Counting what is read also bounds a file that grows meanwhile.
        if (bytes.size() + static_cast<std::size_t>(r) > maxBytes) {
            ::close(fd);
            error = "bad run record: " + path + " is larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return true;
}

namespace {

constexpr char kMagic[4] = {'S', 'B', 'R', 'R'};
// The index is what the record stores, so the order here is part of the format.
constexpr const char* kCauses[] = {"air", "fog", "obstacle"};
// One bit for each key below Key::Count; the shift needs Count to stay under 32.
constexpr uint32_t kKeyMask = (1u << static_cast<int>(Key::Count)) - 1;
// The keys whose presses go with `keyTaps`; ParseRunRecord checks the two against each other.
constexpr uint32_t kTapKeys = (1u << static_cast<int>(Key::Space)) | (1u << static_cast<int>(Key::Enter)) |
                              (1u << static_cast<int>(Key::GamepadA));
constexpr uint32_t kMaxTicks = RunRecord::kTicksPerSecond;  // a frame of at most one second
// Short tokens use two bits of step and five of length, at most 0x7F, which leaves the top bit
// free for this marker.
constexpr uint8_t kLongTicks = 0x80;                        // a run of frame times in full
constexpr int32_t kMaxScreen = 16384;
constexpr std::size_t kMaxPointersPerFrame = 256;
// 16384 * 16 * 4 is 1048576, well inside the int32_t that holds a recorded position.
constexpr int64_t kMaxCoordinate = int64_t{kMaxScreen} * 16 * 4;  // four screens beyond the origin

}  // namespace

// Table-driven CRC-32, low bit first: each table entry holds the result of eight single-bit steps,
// so a byte costs one lookup. The table is built on the first call. Empty input gives 0, as the
// start value and the final xor cancel.
uint32_t RunRecordChecksum(std::string_view bytes) {
    static const struct Table {
        uint32_t v[256];
        Table() {
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                v[i] = c;
            }
        }
    } table;
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) c = table.v[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

// Interleaves the signs so that small values of either sign make short varints: 0, -1, 1, -2
// become 0, 1, 2, 3. `v >> 63` is all ones for a negative value and flips the shifted bits.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// The low bit holds the sign: 3 gives 1 ^ -1, which is -2.
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

class Writer {
public:
    std::string out;
    void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    // Low byte first: 0x1234 in two bytes is 34 12.
    void Fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes AC
    // 02. Zero still takes one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
    void SVar(int64_t v) { Var(ZigZag(v)); }
    void Str(std::string_view s) {
        Var(s.size());
        out.append(s);
    }
};

// Errors stick: the first one is kept and reading calls go on returning values, so a caller can
// read several fields and test ok() once, before it relies on them.
class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    std::string error;
    bool ok() const { return error.empty(); }
    std::size_t left() const { return b_.size() - i_; }
    bool Fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }
    uint8_t U8() {
        if (i_ >= b_.size()) {
            Fail("the record is cut short");
            return 0;
        }
        return static_cast<uint8_t>(b_[i_++]);
    }
    // When the input ends early, the missing bytes count as zero and the error is set.
    uint64_t Fixed(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
        return v;
    }
    uint64_t Var() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t byte = U8();
            if (!ok()) return 0;
            // The tenth byte has room for one bit only, so a larger value, or a further
            // continuation bit, does not fit 64 bits and is refused.
            if (shift == 63 && byte > 1) break;
            v |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return v;
        }
        Fail("a number in the record is too long");
        return 0;
    }
    // A varint that must lie in [lo, hi]; `what` names it in the error.
    uint64_t Var(uint64_t lo, uint64_t hi, const char* what) {
        const uint64_t v = Var();
        if (ok() && (v < lo || v > hi))
            Fail(std::string("bad ") + what + ": " + std::to_string(v) + " (" + std::to_string(lo) + ".." +
                 std::to_string(hi) + ")");
        // Returns `lo` after an error, so the result lies in the range whatever the input was, and
        // the caller's casts and counts hold.
        return ok() ? v : lo;
    }
    int64_t SVar(int64_t lo, int64_t hi, const char* what) {
        const int64_t v = UnZigZag(Var());
        if (ok() && (v < lo || v > hi)) Fail(std::string("bad ") + what + ": " + std::to_string(v));
        return ok() ? v : lo;
    }
    std::string Str(std::size_t maxLen, const char* what) {
        const uint64_t n = Var();
        if (!ok()) return {};
        // Compared with what is left before anything is copied, so a huge length neither allocates
        // nor moves the position past the end.
        if (n > maxLen || n > left()) {
            Fail(n > left() ? std::string("the record is cut short") : std::string(what) + " is too long");
            return {};
        }
        std::string s(b_.substr(i_, n));
        i_ += n;
        return s;
    }

private:
    // A view, not a copy: the bytes have to outlive the reader.
    std::string_view b_;
    std::size_t i_ = 0;
};

}  // namespace

// The order of the writes is the format, and ParseRunRecord reads in the same order, so the two
// change together. Nothing is validated here: a negative size, for one, turns into a huge varint
// that the parser then refuses.
std::string WriteRunRecord(const RunRecord& r) {
    Writer w;
    w.out.append(kMagic, 4);
    w.Var(RunRecord::kFormatVersion);
    w.Str(r.gameVersion);
    w.Fixed(r.contentHash, 8);
    w.Fixed(r.seed, 8);
    w.SVar(r.wallClockStart);
    w.Var(static_cast<uint64_t>(r.screenWidth));
    w.Var(static_cast<uint64_t>(r.screenHeight));
    for (const int32_t inset : r.safeInsets) w.Var(static_cast<uint64_t>(inset));
    uint32_t dpi = 0;
    // Copies the float's bits, so the density comes back exactly.
    std::memcpy(&dpi, &r.screenDpi, 4);
    w.Fixed(dpi, 4);
    w.Str(r.prefsJson);
    w.Var(r.overrides.size());
    for (const std::string& o : r.overrides) w.Str(o);
    w.Var(r.services.size());
    for (const auto& [name, value] : r.services) {
        w.Str(name);
        w.Str(value);
    }
    // Frame times: runs of equal ticks. A run up to 32 frames long whose ticks are within two of
    // the run before is one byte; any other run is a marker byte, its ticks and its length.
    w.Var(r.frameTicks.size());
    int prevTicks = -1;
    for (std::size_t i = 0; i < r.frameTicks.size();) {
        std::size_t n = 1;
        while (i + n < r.frameTicks.size() && r.frameTicks[i + n] == r.frameTicks[i]) ++n;
        // The first run has nothing to step from; 99 forces the long form, which the parser
        // requires there.
        const int step = prevTicks < 0 ? 99 : r.frameTicks[i] - prevTicks;
        // With 40 frames of 12 ticks and then 3 of 13, the first run is long (80 0C 28) and the
        // second is the single byte 0x42: step +1 is code 2 in bits 5 and 6, and length 3 is
        // stored as 2.
        if (n <= 32 && step >= -2 && step <= 2 && step != 0) {
            const int code = step < 0 ? step + 2 : step + 1;  // -2 -1 +1 +2 as 0 1 2 3
            w.U8(static_cast<uint8_t>(code << 5 | (n - 1)));
        } else {
            w.U8(kLongTicks);
            w.Var(r.frameTicks[i]);
            w.Var(n);
        }
        prevTicks = r.frameTicks[i];
        i += n;
    }
    // Inputs: frame deltas, then what the frame held; pointer positions as steps from the last one.
    w.Var(r.inputs.size());
    uint32_t lastFrame = 0, prevHeld = 0;
    int64_t px = 0, py = 0;
    for (std::size_t k = 0; k < r.inputs.size(); ++k) {
        const FrameInput& in = r.inputs[k];
        // Frames 10, 14 and 15 are written as 10, 4 and 1. The entries have to be strictly
        // ascending: the subtraction is unsigned, and the parser refuses a delta of 0 after the
        // first entry.
        w.Var(k == 0 ? in.frame : in.frame - lastFrame);
        lastFrame = in.frame;
        // A width of 0 stands for an entry that carries no screen change.
        const bool screen = in.screenWidth > 0;
        // Leaving the keys out tells the parser that `held` is the same as in the entry before and
        // that nothing was pressed, released or tapped.
        const bool keys = in.held != prevHeld || in.down != 0 || in.up != 0 || in.keyTaps != 0;
        prevHeld = in.held;
        // An entry with none of the three parts would get flags 0, which the parser refuses, so
        // each recorded entry must carry something.
        const uint8_t flags = (keys ? 1 : 0) | (in.pointers.empty() ? 0 : 2) | (screen ? 4 : 0);
        w.U8(flags);
        if (keys) {
            w.Var(in.held);
            w.Var(in.down);
            w.Var(in.up);
            w.Var(in.keyTaps);
        }
        if (!in.pointers.empty()) {
            w.Var(in.pointers.size());
            for (const RecordedPointer& p : in.pointers) {
                // The phase takes the low two bits and the button the rest: phase 1 with button 2
                // is 9.
                w.U8(static_cast<uint8_t>(p.phase | (p.button << 2)));
                w.SVar(p.pointerId);
                // The last position is shared by all pointers and carried across frames. The
                // parser keeps the same running sum, so both must update it after each event.
                w.SVar(p.x16 - px);
                w.SVar(p.y16 - py);
                px = p.x16;
                py = p.y16;
            }
        }
        if (screen) {
            w.Var(static_cast<uint64_t>(in.screenWidth));
            w.Var(static_cast<uint64_t>(in.screenHeight));
            for (const int32_t inset : in.safeInsets) w.Var(static_cast<uint64_t>(inset));
        }
    }
    w.Var(r.checkpoints.size());
    // Fixed width, since a checksum is rarely small enough for a varint to save anything; it also
    // lets the parser compute how many bytes must follow.
    for (const uint32_t c : r.checkpoints) w.Fixed(c, 4);
    w.Var(r.runs.size());
    uint32_t lastEnd = 0;
    for (std::size_t k = 0; k < r.runs.size(); ++k) {
        const RecordedRun& run = r.runs[k];
        w.Var(k == 0 ? run.endFrame : run.endFrame - lastEnd);
        lastEnd = run.endFrame;
        w.SVar(run.result.score);
        w.SVar(run.result.gems);
        w.SVar(run.result.themeSwitches);
        // A cause that is not in kCauses is stored as index 2.
        uint8_t cause = 2;
        for (uint8_t c = 0; c < 3; ++c)
            if (run.result.cause == kCauses[c]) cause = c;
        w.U8(cause);
        w.Var(static_cast<uint64_t>(run.result.frames));
        w.U8(run.result.continued ? 1 : 0);
    }
    // Has to come last: it covers every byte written so far, the magic included.
    w.Fixed(RunRecordChecksum(w.out), 4);
    return w.out;
}

// Goes from cheap checks to costly ones: size, magic, version, checksum, then the fields. `out` is
// reset first and filled along the way, so after a refusal it may hold part of a record and is not
// to be used.
bool ParseRunRecord(std::string_view bytes, RunRecord& out, std::string& error, const RunRecordLimits& limits) {
    out = RunRecord{};
    auto refuse = [&error](const std::string& why) {
        error = "bad run record: " + why;
        return false;
    };
    if (bytes.size() > limits.maxBytes)
        return refuse("it is " + std::to_string(bytes.size()) + " bytes, more than " + std::to_string(limits.maxBytes));
    // Eight bytes are the magic and the checksum; below that the subtraction for the reader's
    // length would wrap.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) return refuse("not a run record");
    // Covers only what lies between the magic and the checksum, so no field can read into the
    // checksum.
    Reader r(bytes.substr(4, bytes.size() - 8));
    // Read ahead of the checksum, so a record of another format is reported by its version. If the
    // number itself cannot be read, the checksum test comes next.
    const uint64_t version = r.Var();
    if (r.ok() && version != RunRecord::kFormatVersion)
        return refuse("format version " + std::to_string(version) + ", this game reads version " +
                      std::to_string(RunRecord::kFormatVersion));
    // The checksum first: a damaged record says so instead of whichever field the damage hit.
    const uint32_t stored = static_cast<uint32_t>(static_cast<uint8_t>(bytes[bytes.size() - 4])) |
                            static_cast<uint32_t>(static_cast<uint8_t>(bytes[bytes.size() - 3])) << 8 |
                            static_cast<uint32_t>(static_cast<uint8_t>(bytes[bytes.size() - 2])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(bytes[bytes.size() - 1])) << 24;
    if (RunRecordChecksum(bytes.substr(0, bytes.size() - 4)) != stored)
        return refuse("damaged or cut short (checksum)");

    out.gameVersion = r.Str(64, "the game version");
    // Only read, not compared: neither this nor the game version is matched against the running
    // build here.
    out.contentHash = r.Fixed(8);
    out.seed = r.Fixed(8);
    out.wallClockStart = r.SVar(0, int64_t{1} << 40, "start time");
    out.screenWidth = static_cast<int32_t>(r.Var(1, kMaxScreen, "screen width"));
    out.screenHeight = static_cast<int32_t>(r.Var(1, kMaxScreen, "screen height"));
    for (int32_t& inset : out.safeInsets) inset = static_cast<int32_t>(r.Var(0, kMaxScreen, "safe inset"));
    const uint32_t dpi = static_cast<uint32_t>(r.Fixed(4));
    std::memcpy(&out.screenDpi, &dpi, 4);
    // The four bytes can form any float, NaN and infinity included.
    if (r.ok() && !(std::isfinite(out.screenDpi) && out.screenDpi > 0 && out.screenDpi < 10000))
        return refuse("bad screen density");
    out.prefsJson = r.Str(1 << 16, "the preferences");
    const uint64_t overrides = r.Var(0, 256, "number of --set values");
    // The ok() test ends the loop at the first bad string instead of running through the claimed
    // count.
    for (uint64_t i = 0; r.ok() && i < overrides; ++i) out.overrides.push_back(r.Str(512, "a --set value"));
    const uint64_t services = r.Var(0, 64, "number of service settings");
    for (uint64_t i = 0; r.ok() && i < services; ++i) {
        std::string name = r.Str(64, "a service setting");
        std::string value = r.Str(4096, "a service setting");
        out.services.emplace_back(std::move(name), std::move(value));
    }

    // The limit caps the memory reserved below, whatever the record claims.
    const uint64_t frames = r.Var(0, limits.maxFrames, "frame count");
    // Each run of frame times takes at least two bytes: a count beyond that is a lie, refused
    // before anything is reserved for it.
    if (r.ok() && frames > 0 && r.left() < 2) return refuse("the record is cut short");
    out.frameTicks.reserve(static_cast<std::size_t>(frames));
    int prevTicks = -1;
    while (r.ok() && out.frameTicks.size() < frames) {
        const uint8_t token = r.U8();
        int ticks = 0;
        uint64_t n = 0;
        if (token == kLongTicks) {
            ticks = static_cast<int>(r.Var(0, kMaxTicks, "frame time"));
            // Bounded by the frames still missing, so the runs add up to the frame count exactly
            // and cannot pass it.
            n = r.Var(1, frames - out.frameTicks.size(), "run of frame times");
        } else if (token < 0x80 && prevTicks >= 0) {
            // Reverses the writer's packing: 0x42 has code 2, a step of +1, and a length of 2 + 1
            // = 3.
            const int code = token >> 5;
            ticks = prevTicks + (code < 2 ? code - 2 : code - 1);
            n = (token & 31u) + 1;
            if (r.ok() && (ticks < 0 || ticks > static_cast<int>(kMaxTicks) || n > frames - out.frameTicks.size()))
                return refuse("bad run of frame times");
        } else if (r.ok()) {
            // Reached by a byte above 0x80, or by a short token with no run before it to step
            // from.
            return refuse("bad run of frame times");
        }
        // Leaves the loop with the reader's error set; the test near the end reports it.
        if (!r.ok()) break;
        prevTicks = ticks;
        out.frameTicks.insert(out.frameTicks.end(), static_cast<std::size_t>(n), static_cast<uint16_t>(ticks));
    }

    const uint64_t inputs = r.Var(0, frames, "number of input frames");
    uint32_t prevHeld = 0;
    int64_t px = 0, py = 0;
    for (uint64_t k = 0; r.ok() && k < inputs; ++k) {
        FrameInput in;
        // A delta of at least 1 after the first entry keeps the frames strictly ascending, one
        // entry per frame at most.
        const uint64_t delta = r.Var(k == 0 ? 0 : 1, frames, "input frame");
        // Summed in 64 bits, so it cannot wrap before the comparison with `frames`.
        const uint64_t frame = (k == 0 ? 0 : out.inputs.back().frame) + delta;
        if (r.ok() && frame >= frames) return refuse("input for frame " + std::to_string(frame) + " after the last");
        in.frame = static_cast<uint32_t>(frame);
        const uint8_t flags = r.U8();
        if (r.ok() && (flags & ~7u) != 0) return refuse("bad input flags at frame " + std::to_string(frame));
        if (r.ok() && flags == 0) return refuse("an empty input entry at frame " + std::to_string(frame));
        // Keys absent from the entry mean the held keys carry over.
        in.held = prevHeld;
        if (flags & 1) {
            in.held = static_cast<uint32_t>(r.Var(0, kKeyMask, "held keys"));
            in.down = static_cast<uint32_t>(r.Var(0, kKeyMask, "pressed keys"));
            in.up = static_cast<uint32_t>(r.Var(0, kKeyMask, "released keys"));
            in.keyTaps = static_cast<uint8_t>(r.Var(0, 64, "key taps"));
        }
        // After a failed read the key values are placeholders; testing them would blame the key
        // order rather than report the real error.
        if (!r.ok()) break;
        // A key goes down only while it was up (or let go within the frame), up only while it was
        // held (or pressed within it), and a change of what is held comes with its press or release.
        const uint32_t pressed = in.held & ~prevHeld, released = prevHeld & ~in.held;
        // A key held before and pressed again needs its release in the same frame: down without up
        // is refused, down with up passes. The last two conditions tie the taps to kTapKeys: a tap
        // count needs such a key going down, and such a key going down from up needs a tap count.
        if ((pressed & ~in.down) || (released & ~in.up) || (in.down & prevHeld & ~in.up) ||
            (in.up & ~prevHeld & ~in.down) || (in.keyTaps > 0 && !(in.down & kTapKeys)) ||
            (in.keyTaps == 0 && (in.down & kTapKeys & ~prevHeld)))
            return refuse("keys in an impossible order at frame " + std::to_string(frame));
        prevHeld = in.held;
        if (flags & 2) {
            const uint64_t n = r.Var(1, kMaxPointersPerFrame, "number of pointer events");
            for (uint64_t i = 0; r.ok() && i < n; ++i) {
                RecordedPointer p;
                const uint8_t kind = r.U8();
                p.phase = kind & 3;
                p.button = static_cast<uint8_t>(kind >> 2);
                // Two bits can hold a phase of 3 and the rest a button up to 63, neither of which
                // the format uses.
                if (r.ok() && (p.phase > 2 || p.button > 2))
                    return refuse("bad pointer event at frame " + std::to_string(frame));
                p.pointerId = static_cast<int32_t>(r.SVar(-1, 1 << 20, "pointer id"));
                // A step may be twice the coordinate limit, since a pointer can go from one
                // extreme to the other. The sum is checked before it is narrowed to 32 bits.
                px += r.SVar(-2 * kMaxCoordinate, 2 * kMaxCoordinate, "pointer step");
                py += r.SVar(-2 * kMaxCoordinate, 2 * kMaxCoordinate, "pointer step");
                if (r.ok() &&
                    (px < -kMaxCoordinate || px > kMaxCoordinate || py < -kMaxCoordinate || py > kMaxCoordinate))
                    return refuse("pointer far off the screen at frame " + std::to_string(frame));
                p.x16 = static_cast<int32_t>(px);
                p.y16 = static_cast<int32_t>(py);
                in.pointers.push_back(p);
            }
        }
        if (flags & 4) {
            in.screenWidth = static_cast<int32_t>(r.Var(1, kMaxScreen, "screen width"));
            in.screenHeight = static_cast<int32_t>(r.Var(1, kMaxScreen, "screen height"));
            for (int32_t& inset : in.safeInsets) inset = static_cast<int32_t>(r.Var(0, kMaxScreen, "safe inset"));
        }
        out.inputs.push_back(std::move(in));
    }

    const uint64_t checkpoints = r.Var(0, frames, "number of checkpoints");
    // One checkpoint for each full interval; the frames after the last full one have none.
    if (r.ok() && checkpoints != frames / RunRecord::kCheckpointInterval)
        return refuse(std::to_string(checkpoints) + " checkpoints for " + std::to_string(frames) + " frames");
    // Tests the remaining length before the list starts to grow.
    if (r.ok() && r.left() < checkpoints * 4) return refuse("the record is cut short");
    for (uint64_t i = 0; r.ok() && i < checkpoints; ++i) out.checkpoints.push_back(static_cast<uint32_t>(r.Fixed(4)));

    const uint64_t runs = r.Var(0, frames, "number of runs");
    for (uint64_t k = 0; r.ok() && k < runs; ++k) {
        RecordedRun run;
        // As with inputs, the first value is absolute and later ones must advance, so no two runs
        // end on the same frame.
        const uint64_t delta = r.Var(k == 0 ? 0 : 1, frames, "end frame of a run");
        const uint64_t end = (k == 0 ? 0 : out.runs.back().endFrame) + delta;
        if (r.ok() && end >= frames) return refuse("a run ends after the last frame");
        run.endFrame = static_cast<uint32_t>(end);
        run.result.score = static_cast<int>(r.SVar(0, INT32_MAX, "score"));
        run.result.gems = static_cast<int>(r.SVar(INT32_MIN, INT32_MAX, "gems"));
        run.result.themeSwitches = static_cast<int>(r.SVar(0, INT32_MAX, "theme switches"));
        const uint8_t cause = r.U8();
        if (r.ok() && cause > 2) return refuse("bad cause of death");
        // Clamped because an earlier read error skips the refusal above, and the index must still
        // lie within kCauses.
        run.result.cause = kCauses[cause > 2 ? 2 : cause];
        // Frames 0 to `end` are end + 1 frames, the most a run ending there can have lasted.
        run.result.frames = static_cast<long>(r.Var(0, end + 1, "frames of a run"));
        const uint8_t continued = r.U8();
        if (r.ok() && continued > 1) return refuse("bad continued flag");
        run.result.continued = continued == 1;
        out.runs.push_back(std::move(run));
    }
    // Catches the errors of all the reads above, including the loops that stopped early.
    if (!r.ok()) return refuse(r.error);
    // A record has to be used up exactly, so extra bytes under a valid checksum are still refused.
    if (r.left() != 0) return refuse(std::to_string(r.left()) + " bytes after its end");
    return true;
}

}  // namespace sb
