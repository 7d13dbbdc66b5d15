// The event trace (--trace FILE): one record per thing the game did that a tool or a test wants to
// follow (screens, popups, overlays, ads, haptics, sound, saved preferences, scores, links,
// screenshots, log lines). Nothing is recorded unless a sink is installed: every call site tests
// `Tracing()` first, so an absent trace costs one branch and builds no text. Records may come from
// any thread: they reach the sink one at a time, under one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

namespace sb {

// One named value of a record: text, a whole number, a number or a flag.
struct TraceField {
    enum class Kind : uint8_t { Text, Int, Number, Flag };
    const char* key;
    Kind kind;
    std::string_view text;
    int64_t integer = 0;
    double number = 0;

    TraceField(const char* k, std::string_view v) : key(k), kind(Kind::Text), text(v) {}
    TraceField(const char* k, const char* v) : key(k), kind(Kind::Text), text(v ? v : "") {}
    TraceField(const char* k, const std::string& v) : key(k), kind(Kind::Text), text(v) {}
    TraceField(const char* k, int v) : key(k), kind(Kind::Int), integer(v) {}
    TraceField(const char* k, int64_t v) : key(k), kind(Kind::Int), integer(v) {}
    TraceField(const char* k, double v) : key(k), kind(Kind::Number), number(v) {}
    TraceField(const char* k, float v) : key(k), kind(Kind::Number), number(v) {}
    TraceField(const char* k, bool v) : key(k), kind(Kind::Flag), integer(v ? 1 : 0) {}
};

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void Record(std::string_view event, std::initializer_list<TraceField> fields) = 0;
};

namespace trace_detail {
inline std::atomic<TraceSink*> g_sink{nullptr};
inline std::mutex g_mutex;                  // held while a sink records, and while one is installed
inline thread_local bool g_inside = false;  // a record being written does not trace what writing it causes
}  // namespace trace_detail

inline bool Tracing() {
    return trace_detail::g_sink.load(std::memory_order_acquire) != nullptr && !trace_detail::g_inside;
}
// Installs the sink (not owned); none stops tracing. Returns once no record is being written.
inline void InstallTraceSink(TraceSink* sink) {
    const std::lock_guard<std::mutex> lock(trace_detail::g_mutex);
    trace_detail::g_sink.store(sink, std::memory_order_release);
}

// Records one event; call it only under `if (Tracing())`.
inline void Trace(std::string_view event, std::initializer_list<TraceField> fields = {}) {
    if (!Tracing()) return;
    const std::lock_guard<std::mutex> lock(trace_detail::g_mutex);
    TraceSink* sink = trace_detail::g_sink.load(std::memory_order_relaxed);
    if (!sink) return;
    trace_detail::g_inside = true;
    sink->Record(event, fields);
    trace_detail::g_inside = false;
}

}  // namespace sb
