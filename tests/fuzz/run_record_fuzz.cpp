// Any bytes as a run record: refused with one line, or a record whose frames, input, checksums and
// runs are in order and in range, which writes to bytes that read back to the same record. Each
// input is tried as it is and sealed with a checksum that fits, so the fuzzer reaches the fields
// behind the checksum.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/run_record.h"

namespace {

void Check(std::string_view bytes) {
    sb::RunRecord r;
    std::string error;
    sb::RunRecordLimits limits;
    limits.maxFrames = 100000;  // enough for every field; keeps each input quick
    if (!sb::ParseRunRecord(bytes, r, error, limits)) {
        if (error.rfind("bad run record: ", 0) != 0 || error.find('\n') != std::string::npos) std::abort();
        return;
    }
    if (r.frames() > limits.maxFrames || r.checkpoints.size() != r.frames() / sb::RunRecord::kCheckpointInterval)
        std::abort();
    for (std::size_t i = 0; i < r.inputs.size(); ++i)
        if (r.inputs[i].frame >= r.frames() || (i > 0 && r.inputs[i].frame <= r.inputs[i - 1].frame)) std::abort();
    for (std::size_t i = 0; i < r.runs.size(); ++i)
        if (r.runs[i].endFrame >= r.frames() || (i > 0 && r.runs[i].endFrame <= r.runs[i - 1].endFrame) ||
            r.runs[i].result.score < 0 || r.runs[i].result.frames > static_cast<long>(r.runs[i].endFrame) + 1)
            std::abort();
    for (const uint16_t t : r.frameTicks)
        if (t > sb::RunRecord::kTicksPerSecond) std::abort();
    const std::string written = sb::WriteRunRecord(r);
    sb::RunRecord again;
    if (!sb::ParseRunRecord(written, again, error, limits) || sb::WriteRunRecord(again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    if (size >= 4) {
        std::string sealed(bytes.substr(0, size - 4));
        const uint32_t c = sb::RunRecordChecksum(sealed);
        for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<char>(c >> (8 * i)));
        Check(sealed);
    }
    return 0;
}
