// Any bytes as the leaderboard server's answer: a board page, a registration or a submission's
// verdict. What is read keeps the promises the client relies on: ids and run ids that are safe in
// a path, a token safe in a header, names of bounded printable text, ranks from 1, scores from 0.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/leaderboard_api.h"

namespace {

void CheckEntry(const sb::online::BoardEntry& e) {
    if (e.rank < 1 || e.score < 0 || !sb::online::SafeId(e.id)) std::abort();
    if (!e.run.empty() && !sb::online::SafeId(e.run)) std::abort();
    if (e.name.size() > sb::online::kMaxName || e.date.size() > 16) std::abort();
    for (const unsigned char c : e.name)
        if (c < 0x20 || c == 0x7F) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    sb::online::BoardPage page;
    if (sb::online::ParseBoard(body, page)) {
        if (page.entries.size() > sb::online::kMaxEntries) std::abort();
        for (const auto& e : page.entries) CheckEntry(e);
        if (page.hasMe) CheckEntry(page.me);
    } else if (!page.entries.empty() || page.hasMe) {
        std::abort();  // a refused page leaves nothing behind
    }
    sb::online::Registration r;
    if (sb::online::ParseRegistration(body, r)) {
        if (!sb::online::SafeId(r.id) || !sb::online::SafeToken(r.token) || r.name.size() > sb::online::kMaxName)
            std::abort();
    }
    const std::string text = sb::online::ErrorText(sb::online::HttpResponse{422, std::string(body), {}});
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F) std::abort();
    (void)sb::online::ClassifySubmission(sb::online::HttpResponse{200, std::string(body), {}});
    return 0;
}
