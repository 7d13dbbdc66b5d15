#include "app/trace_file.h"

#include <nlohmann/json.hpp>

#include <thread>

namespace sb {

void TraceAdLine(std::string_view line) {
    if (!Tracing()) return;
    // "video rewarded coins 1" splits into kind "video" and detail "rewarded coins 1", whose first
    // word selects ad.rewarded. A line without a space has no detail and is dropped.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return;
    const std::string_view kind = line.substr(0, space), detail = line.substr(space + 1);
    const std::string_view word = detail.substr(0, detail.find(' '));
    struct Name {
        std::string_view word;
        const char* event;
    };
    static constexpr Name kNames[] = {
        {"request", "ad.requested"}, {"loaded", "ad.loaded"}, {"failed", "ad.failed"},
        {"show", "ad.shown"},        {"hide", "ad.hidden"},   {"clicked", "ad.clicked"},
        {"rewarded", "ad.rewarded"}, {"closed", "ad.closed"}, {"destroyed", "ad.destroyed"}};
    // Stays when the word is not in the table, so an unknown line is still recorded.
    const char* event = "ad.other";
    for (const Name& n : kNames)
        if (n.word == word) event = n.event;
    // "show ignored" and "load ignored while showing" are not shows or loads.
    if (detail.find("ignored") != std::string_view::npos) event = "ad.ignored";
    Trace(event, {{"kind", kind}, {"detail", detail}});
}

TraceFile::~TraceFile() { Close(); }

bool TraceFile::Open(const std::string& path, World& world) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    world_ = &world;
    thread_ = std::this_thread::get_id();
    InstallTraceSink(this);
    return true;
}

void TraceFile::Close() {
    if (trace_detail::g_sink.load() == this) InstallTraceSink(nullptr);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void TraceFile::Record(std::string_view event, std::initializer_list<TraceField> fields) {
    if (!file_) return;
    nlohmann::json j;
    j["event"] = event;
    // The world's time belongs to the thread that runs it (the one that opened the trace); a
    // record from another thread carries the stamp of that thread's last record.
    if (std::this_thread::get_id() == thread_) {
        const Time& t = world_->time();
        stamp_ = {t.frameCount, t.time, t.unscaledTime};
    } else {
        j["thread"] = "worker";
    }
    j["frame"] = stamp_.frame;
    j["time"] = stamp_.time;
    j["realTime"] = stamp_.realTime;
    for (const TraceField& f : fields) {
        switch (f.kind) {
            case TraceField::Kind::Text:
                j[f.key] = f.text;
                break;
            case TraceField::Kind::Int:
                j[f.key] = f.integer;
                break;
            case TraceField::Kind::Number:
                j[f.key] = f.number;
                break;
            case TraceField::Kind::Flag:
                j[f.key] = f.integer != 0;
                break;
        }
    }
    // Texts from the game may hold anything: invalid UTF-8 is replaced, never thrown on.
    line_ = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), file_);
}

}  // namespace sb
