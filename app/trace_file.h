// The writer of --trace FILE: one JSON object per line and event, with the frame number, the game
// (scaled) time and the real time of the frame in which it happened, then the event's own fields.
// A record made on another thread than the world's carries "thread": "worker" and the stamp of the
// world thread's last record.
#pragma once

#include <cstdio>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/trace.h"

namespace sb {

// Records one line of the ads network's own log ("video rewarded coins 1", "interstitial show") as
// the trace event of what happened: ad.requested, ad.loaded, ad.failed, ad.shown, ad.hidden,
// ad.clicked, ad.rewarded, ad.closed, ad.destroyed, with the ad's kind and the line's detail.
void TraceAdLine(std::string_view line);

class TraceFile : public TraceSink {
public:
    ~TraceFile() override;
    // Opens (truncates) the file and installs this writer; false when it cannot be written.
    bool Open(const std::string& path, World& world);
    void Close();
    void Record(std::string_view event, std::initializer_list<TraceField> fields) override;

private:
    std::FILE* file_ = nullptr;
    World* world_ = nullptr;
    std::thread::id thread_;  // the world's thread
    struct Stamp {
        uint64_t frame = 0;
        double time = 0;
        double realTime = 0;
    } stamp_;
    std::string line_;  // scratch, keeps its capacity; records arrive one at a time
};

}  // namespace sb
