// The routine scheduler: the routine frames of a world, resumed in start order at the frame's
// two routine points. Engine code only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/time.h"
#include "platform/routine.h"

namespace sb {

class RoutineScheduler {
public:
    ~RoutineScheduler();
    RoutineHandle Start(const Component* owner, Routine r, const Time& time);
    void Stop(RoutineHandle h);
    void StopAllOf(const Component* owner);
    // Resumes the routines whose wait is over: `endOfFrame` selects which kind of wait.
    void Resume(const Time& time, bool endOfFrame);
    void Wait(RoutineSlot& slot, co::coroutine_handle<> h, WaitKind kind, double seconds, bool (*pred)(void*),
              void* ctx);
    std::size_t running() const;
    // Routine frames made so far, running and free: the pool grows only when all are in use.
    std::size_t slotCount() const { return slots_.size(); }
    void DestroyAll();
    // Asserts that the free list holds exactly the frames not in use, each once.
    void Validate() const;

private:
    void Finish(RoutineSlot& s);
    void ResumeSlot(RoutineSlot& s);
    struct Entry {
        RoutineSlot* slot;
        uint32_t generation;
    };
    std::vector<std::unique_ptr<RoutineSlot>> slots_;
    std::vector<Entry> active_;  // in start order
    std::vector<RoutineSlot*> free_;
    uint32_t nextOrder_ = 0;
    const Time* time_ = nullptr;
};

}  // namespace sb
