// Routines: work that runs across frames, written as C++20 coroutines returning sb::Routine.
// A component starts one with StartRoutine; inside it, co_await one of the waits below or another
// Routine (which then runs to its end before the caller goes on). Routine frames come from a pool.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace sb::co {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
}  // namespace sb::co
#else
#include <experimental/coroutine>
namespace sb::co {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
}  // namespace sb::co
#endif

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace sb {

class Component;
class RoutineScheduler;

enum class WaitKind : uint8_t { None, Frame, EndOfFrame, Seconds, RealSeconds, Condition };

// One running routine as the scheduler sees it. Owned by the engine; stable in memory.
struct RoutineSlot {
    co::coroutine_handle<> root;     // the outermost frame, destroyed by the scheduler
    co::coroutine_handle<> waiting;  // the innermost frame, resumed when its wait is over
    const Component* owner = nullptr;
    // The scheduler of the world that started it: every wait is recorded there, whichever world is
    // current when the routine runs.
    RoutineScheduler* scheduler = nullptr;
    WaitKind kind = WaitKind::None;
    double until = 0;         // Seconds / RealSeconds deadline
    uint64_t readyFrame = 0;  // Frame / EndOfFrame: not before this frame
    bool (*pred)(void*) = nullptr;
    void* predCtx = nullptr;
    uint32_t generation = 0;
    uint32_t order = 0;  // start order, for a deterministic resume order
    bool inUse = false;
    bool running = false;   // inside resume right now
    bool finished = false;  // the root frame reached its end
    bool stopRequested = false;
};

namespace detail {
void* AllocRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* p, std::size_t size) noexcept;
// Records what the routine waits for; implemented by the engine's scheduler.
void Wait(RoutineSlot& slot, co::coroutine_handle<> h, WaitKind kind, double seconds, bool (*pred)(void*), void* ctx);
}  // namespace detail

class Routine {
public:
    struct promise_type;
    using Handle = co::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        co::coroutine_handle<> await_suspend(Handle h) noexcept {
            promise_type& p = h.promise();
            if (p.continuation) {
                if (p.slot) p.slot->waiting = p.continuation;
                return p.continuation;
            }
            if (p.slot) p.slot->finished = true;
            return co::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineSlot* slot = nullptr;
        co::coroutine_handle<> continuation;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        static void* operator new(std::size_t n) { return detail::AllocRoutineFrame(n); }
        static void operator delete(void* p, std::size_t n) noexcept { detail::FreeRoutineFrame(p, n); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(h_); }
    // Gives the frame to the scheduler.
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it at once, inside the caller's slot, until it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    template <class P>
    co::coroutine_handle<> await_suspend(co::coroutine_handle<P> parent) noexcept {
        promise_type& child = h_.promise();
        child.slot = parent.promise().slot;
        child.continuation = parent;
        if (child.slot) child.slot->waiting = h_;
        return h_;
    }
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// co_await NextFrame{}: resume in the routine phase of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(co::coroutine_handle<P> h) const {
        detail::Wait(*h.promise().slot, h, WaitKind::Frame, 0, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

// co_await EndOfFrame{}: resume after this frame is rendered, before it is presented.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(co::coroutine_handle<P> h) const {
        detail::Wait(*h.promise().slot, h, WaitKind::EndOfFrame, 0, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

// co_await WaitSeconds{t}: t seconds of scaled game time (stands still while the time scale is 0).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(co::coroutine_handle<P> h) const {
        detail::Wait(*h.promise().slot, h, WaitKind::Seconds, seconds, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

// co_await WaitRealSeconds{t}: t seconds of unscaled time.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(co::coroutine_handle<P> h) const {
        detail::Wait(*h.promise().slot, h, WaitKind::RealSeconds, seconds, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

// co_await WaitUntil{[&]{ return done; }}: goes on at once if the condition holds, else tests it
// once per frame in the routine phase. The condition lives in the routine's frame.
template <class F>
struct WaitUntil {
    F pred;
    bool await_ready() { return pred(); }
    template <class P>
    void await_suspend(co::coroutine_handle<P> h) {
        detail::Wait(
            *h.promise().slot, h, WaitKind::Condition, 0, [](void* c) { return (*static_cast<F*>(c))(); }, &pred);
    }
    void await_resume() const noexcept {}
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

// Names a started routine; reads as stopped once it ended or was stopped.
struct RoutineHandle {
    RoutineSlot* slot = nullptr;
    uint32_t generation = 0;
    bool Running() const { return slot && slot->inUse && slot->generation == generation && !slot->finished; }
};

}  // namespace sb
