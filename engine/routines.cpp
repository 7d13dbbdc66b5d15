// The routine scheduler and the pool that routine frames are allocated from.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/routine_scheduler.h"
#include "platform/engine/world.h"

namespace sb {

// ---------------------------------------------------------------------------------------------
// Frame pool: size classes of 64 bytes up to 2 KiB, each a free list; frames are reused forever,
// so a warmed-up game starts routines without touching the heap. Main thread only.

namespace {
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 32;
// The link is stored in the freed frame's own memory, so the lists need no storage beyond their
// heads.
struct FreeNode {
    FreeNode* next;
};
FreeNode* g_free[kClasses] = {};

// Rounds up to a class index: 1 to 64 bytes give 0, 65 gives 1, 2048 gives 31. 2049 gives 32,
// which equals kClasses and means the heap. Size 0 wraps to a huge index and goes to the heap too.
std::size_t ClassOf(std::size_t n) { return (n + kClassBytes - 1) / kClassBytes - 1; }
}  // namespace

namespace detail {

void* AllocRoutineFrame(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    if (FreeNode* n = g_free[c]) {
        g_free[c] = n->next;
        return n;
    }
    // Allocates the full class size, not `size`, so that the block can later serve any frame of
    // its class: 100 bytes take 128.
    return ::operator new((c + 1) * kClassBytes);
}

// `size` must be the one the frame was allocated with, since it alone decides between heap and
// pool and picks the list.
void FreeRoutineFrame(void* p, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* n = static_cast<FreeNode*>(p);
    n->next = g_free[c];
    g_free[c] = n;
}

void Wait(RoutineSlot& slot, co::coroutine_handle<> h, WaitKind kind, double seconds, bool (*pred)(void*), void* ctx) {
    SB_ASSERT(slot.scheduler, "a routine waits outside any scheduler");
    slot.scheduler->Wait(slot, h, kind, seconds, pred, ctx);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { DestroyAll(); }

// A routine that is executing is skipped, because a coroutine may only be destroyed while
// suspended. Entries left in `active_` no longer match their slots' generation, and the next
// Resume drops them.
void RoutineScheduler::DestroyAll() {
    for (auto& s : slots_)
        if (s->inUse && !s->running) Finish(*s);
}

std::size_t RoutineScheduler::running() const {
    std::size_t n = 0;
    for (const auto& s : slots_)
        if (s->inUse && !s->finished) ++n;
    return n;
}

RoutineHandle RoutineScheduler::Start(const Component* owner, Routine r, const Time& time) {
    if (!r) return {};
    time_ = &time;
    RoutineSlot* s;
    if (!free_.empty()) {
        s = free_.back();
        free_.pop_back();
    } else {
        slots_.push_back(std::make_unique<RoutineSlot>());
        s = slots_.back().get();
    }
    // The generation survives the reset of the slot and tells its runs apart. A slot at 4 runs as
    // 5 and Finish leaves it at 6, so handles and entries that hold 5 stop matching.
    const uint32_t gen = s->generation + 1;
    *s = RoutineSlot{};
    s->generation = gen;
    s->scheduler = this;
    s->inUse = true;
    s->owner = owner;
    s->order = nextOrder_++;
    // The slot takes over the coroutine frame here, and Finish destroys it. The promise must know
    // its slot before the first resume, as the body may wait straight away.
    Routine::Handle h = r.Release();
    h.promise().slot = s;
    s->root = h;
    s->waiting = h;
    // Listed before its first run, so a routine that this one starts from its body comes after it
    // in start order.
    active_.push_back({s, gen});
    const RoutineHandle handle{s, gen};
    // A routine runs at once, up to its first wait.
    ResumeSlot(*s);
    return handle;
}

// Only records what to wait for; Resume tests it later. `h` is kept apart from `root` because the
// coroutine to continue may be one that the root awaits.
void RoutineScheduler::Wait(RoutineSlot& slot, co::coroutine_handle<> h, WaitKind kind, double seconds,
                            bool (*pred)(void*), void* ctx) {
    slot.waiting = h;
    slot.kind = kind;
    slot.pred = pred;
    slot.predCtx = ctx;
    SB_ASSERT(time_, "a wait before the scheduler started a routine");
    const Time& t = *time_;
    switch (kind) {
        case WaitKind::Frame:
            // A wait made in frame 10 is due in frame 11, whereas an end-of-frame wait made in
            // frame 10 is due in that frame's own end pass.
            slot.readyFrame = t.frameCount + 1;
            break;
        case WaitKind::EndOfFrame:
            slot.readyFrame = t.frameCount;
            break;
        case WaitKind::Seconds:
            slot.until = t.time + seconds;
            break;
        case WaitKind::RealSeconds:
            slot.until = t.unscaledTime + seconds;
            break;
        default:
            break;
    }
}

// `kind` is cleared before resuming, so that a wait made by the body is not overwritten
// afterwards. While `running` is set, Stop only leaves a request, which is carried out here once
// the coroutine has suspended.
void RoutineScheduler::ResumeSlot(RoutineSlot& s) {
    s.kind = WaitKind::None;
    s.running = true;
    s.waiting.resume();
    s.running = false;
    if (s.finished || s.stopRequested) Finish(s);
}

void RoutineScheduler::Validate() const {
#if SB_ASSERTS
    std::size_t inUse = 0;
    for (const auto& s : slots_) inUse += s->inUse ? 1 : 0;
    SB_ASSERT(inUse + free_.size() == slots_.size(), "routine frames neither in use nor free, or free twice");
    for (const RoutineSlot* s : free_) SB_ASSERT(!s->inUse, "a routine frame on the free list still in use");
#endif
}

// The order matters: destroying the frame runs destructors that may call back into the scheduler.
// `inUse` is already false, so a nested Finish returns at once, and the slot joins the free list
// last, so a nested Start cannot take it too early.
void RoutineScheduler::Finish(RoutineSlot& s) {
    if (!s.inUse) return;
    co::coroutine_handle<> root = s.root;
    s.root = {};
    s.waiting = {};
    s.inUse = false;
    s.finished = true;
    // Destroying the root frame destroys the frames of the routines it awaits.
    if (root) root.destroy();
    ++s.generation;
    free_.push_back(&s);
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!h.Running()) return;
    RoutineSlot& s = *h.slot;
    if (s.running)
        s.stopRequested = true;  // stopped at its next wait
    else
        Finish(s);
}

// A component may call this from inside one of its own routines; that one gets the request and
// ends when it next suspends, the others end immediately.
void RoutineScheduler::StopAllOf(const Component* owner) {
    for (auto& p : slots_) {
        RoutineSlot& s = *p;
        if (!s.inUse || s.owner != owner) continue;
        if (s.running)
            s.stopRequested = true;
        else
            Finish(s);
    }
}

void RoutineScheduler::Resume(const Time& time, bool endOfFrame) {
    time_ = &time;
    // Routines started during this pass are looked at in the next one; resume in start order.
    const std::size_t n = active_.size();
    // Goes by index and copies the entry, because a resumed routine may start others and make
    // `active_` reallocate.
    for (std::size_t i = 0; i < n; ++i) {
        const Entry e = active_[i];
        RoutineSlot& s = *e.slot;
        // Skips entries whose run has ended, even if the slot is in use again for a newer one, and
        // a routine that is itself calling Resume.
        if (!s.inUse || s.generation != e.generation || s.running) continue;
        bool ready = false;
        switch (s.kind) {
            case WaitKind::Frame:
                ready = !endOfFrame && time.frameCount >= s.readyFrame;
                break;
            case WaitKind::EndOfFrame:
                ready = endOfFrame && time.frameCount >= s.readyFrame;
                break;
            case WaitKind::Seconds:
                ready = !endOfFrame && time.time >= s.until;
                break;
            case WaitKind::RealSeconds:
                ready = !endOfFrame && time.unscaledTime >= s.until;
                break;
            case WaitKind::Condition:
                ready = !endOfFrame && s.pred(s.predCtx);
                break;
            case WaitKind::None:
                break;
        }
        if (ready) ResumeSlot(s);
    }
    // Ended entries are removed only after the loop, so indexes stay put during it. remove_if
    // keeps the rest in start order.
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](const Entry& e) { return !e.slot->inUse || e.slot->generation != e.generation; }),
                  active_.end());
}

}  // namespace sb
