// Callables kept without heap allocation: InplaceFunction stores its target inside the object,
// and Event is a multicast list of such callables that listeners join and leave by token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace sb {

// Stores a callable in a fixed byte buffer and reaches it through two plain function pointers, one
// that calls it and one that moves, copies or destroys it. Event keeps such callables in a vector,
// with a token for each, where token 0 marks an entry as gone. While a raise runs, joins go to a
// second list and leaves only zero the token, so the vector being walked neither grows nor shifts.
// When the outermost raise ends, dead entries are dropped and the waiting ones appended.
template <class Sig, std::size_t Capacity = 48>
class InplaceFunction;

// call_ and ops_ are set and cleared together. Both are null when the function is empty, and then
// buf_ holds no object.
template <class R, class... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() = default;
    InplaceFunction(std::nullptr_t) {}

    // The constraint keeps this template away from InplaceFunction itself, so copying a non-const
    // one picks the copy constructor instead of nesting it as a target.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InplaceFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InplaceFunction(F&& f) {  // NOLINT: implicit like std::function
        static_assert(sizeof(D) <= Capacity, "callable too large for InplaceFunction: capture less");
        static_assert(alignof(D) <= alignof(std::max_align_t), "over-aligned callable");
        ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
        call_ = [](void* p, Args... a) -> R { return (*static_cast<D*>(p))(std::forward<Args>(a)...); };
        // The Copy branch is compiled for every D, so a target must be copyable even if it is only
        // ever moved: a lambda that captures a unique_ptr does not build.
        ops_ = [](Op op, void* dst, void* src) {
            switch (op) {
                case Op::Move:
                    ::new (dst) D(std::move(*static_cast<D*>(src)));
                    // Ending the source here lets MoveFrom null the source's pointers without a
                    // further Destroy.
                    static_cast<D*>(src)->~D();
                    break;
                case Op::Copy:
                    ::new (dst) D(*static_cast<const D*>(src));
                    break;
                case Op::Destroy:
                    static_cast<D*>(dst)->~D();
                    break;
            }
        };
    }

    InplaceFunction(const InplaceFunction& o) { CopyFrom(o); }
    InplaceFunction(InplaceFunction&& o) noexcept { MoveFrom(o); }
    InplaceFunction& operator=(const InplaceFunction& o) {
        if (this != &o) {
            // The old target must be destroyed first, because CopyFrom constructs straight over
            // buf_.
            Reset();
            CopyFrom(o);
        }
        return *this;
    }
    InplaceFunction& operator=(InplaceFunction&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    InplaceFunction& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    ~InplaceFunction() { Reset(); }

    explicit operator bool() const { return call_ != nullptr; }
    // Must not be called while empty, since call_ is then null. The target runs as a non-const D,
    // so a mutable lambda can change its captures through a const InplaceFunction.
    R operator()(Args... a) const { return call_(const_cast<unsigned char*>(buf_), std::forward<Args>(a)...); }

    void Reset() {
        if (ops_) ops_(Op::Destroy, buf_, nullptr);
        call_ = nullptr;
        ops_ = nullptr;
    }

private:
    enum class Op { Move, Copy, Destroy };
    void CopyFrom(const InplaceFunction& o) {
        if (o.ops_) o.ops_(Op::Copy, buf_, const_cast<unsigned char*>(o.buf_));
        // Set after the copy, so that a copy constructor that throws leaves this object empty.
        call_ = o.call_;
        ops_ = o.ops_;
    }
    void MoveFrom(InplaceFunction& o) {
        if (o.ops_) o.ops_(Op::Move, buf_, o.buf_);
        call_ = o.call_;
        ops_ = o.ops_;
        o.call_ = nullptr;
        o.ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buf_[Capacity];
    R (*call_)(void*, Args...) = nullptr;
    void (*ops_)(Op, void*, void*) = nullptr;
};

// A multicast callback list with no result. Raising calls every listener in the order they joined;
// listeners that leave while it is being raised are skipped, listeners that join are called next time.
template <class... Args>
class Event {
public:
    using Handler = InplaceFunction<void(Args...)>;
    using Token = uint32_t;

    // Tokens start at 1, which leaves 0 free as the mark for a removed entry.
    Token Add(Handler h) {
        const Token t = ++lastToken_;
        // A listener that joins while the list is raised must not move the running callables.
        (raising_ > 0 ? pending_ : entries_).push_back({t, std::move(h)});
        return t;
    }
    // Only zeroes the token during a raise, so a listener can remove itself while its own callable
    // is still running.
    void Remove(Token t) {
        for (auto& e : entries_)
            if (e.token == t) e.token = 0;
        for (auto& e : pending_)
            if (e.token == t) e.token = 0;
        if (raising_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : entries_) e.token = 0;
        pending_.clear();
        if (raising_ == 0) entries_.clear();
    }
    bool HasListeners() const {
        for (const auto& e : entries_)
            if (e.token != 0) return true;
        for (const auto& e : pending_)
            if (e.token != 0) return true;
        return false;
    }
    // With A, B, C joined, if A removes B and adds D, this raise calls A and C; afterwards the
    // list is A, C, D.
    void Raise(Args... a) {
        ++raising_;
        const std::size_t n = entries_.size();
        // The arguments are passed on as they are, not forwarded, so one listener cannot move them
        // away from the next.
        for (std::size_t i = 0; i < n; ++i)
            if (entries_[i].token != 0) entries_[i].fn(a...);
        if (--raising_ == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        Handler fn;
    };
    // Runs only when no raise is active, as it moves callables. Survivors slide down in order,
    // then pending entries follow, which keeps the joining order.
    void Compact() {
        std::size_t w = 0;
        for (std::size_t r = 0; r < entries_.size(); ++r)
            if (entries_[r].token != 0) {
                if (w != r) entries_[w] = std::move(entries_[r]);
                ++w;
            }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(w), entries_.end());
        for (auto& e : pending_)
            if (e.token != 0) entries_.push_back(std::move(e));
        pending_.clear();
    }
    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    Token lastToken_ = 0;
    int raising_ = 0;
};

}  // namespace sb
