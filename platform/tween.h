// The tweening library: values driven from a start to an end over time, reached as world.tweens().
//
//   world.tweens().MoveY(transform, 20, 0.5f).SetEase(Ease::OutBack).SetDelay(5).OnComplete(fn);
//
// Every creator returns a `Tween` handle; its setters return the handle again, so they chain. Set
// the options in the same statement that creates the tween, before it first advances.
//
// When tweens run: the engine calls Update once per frame, after the per-frame hooks and the
// update-phase systems and before the routines (see core.h for the frame). A tween created before
// that point of frame N advances by frame N's time in frame N; one created inside Update (from a
// completion callback or a setter) first advances in the next frame.
//
// Life of a tween:
//  - it waits out its delay, then *begins*: a tween of a transform or a material reads its start
//    value at this moment (not when it was created), and a relative tween adds its value to it;
//  - it applies the eased value every frame, the exact end value on its last frame, then calls its
//    completion callback once and is gone; a killed tween is gone without its callback, unless it
//    was killed with `complete`, which applies its end value and calls the callback first;
//  - a tween of a transform lives as long as the transform's scene object; a tween linked to an
//    object (SetLink) lives as long as that object. When that object is destroyed the tween ends
//    silently: no further value, no callback. Tweens keep running on deactivated objects;
//  - a handle reads as gone (active() false) once its tween completed or was killed, also after
//    the pool gave the storage to a new tween. Calls through a gone handle do nothing.
//
// Time: scaled frame time by default (a time scale of 0 freezes the tween); SetUnscaled() runs it
// on real frame time, so it moves while the game is paused.
//
// Eases: Ease::Default is the library's default, an out-quad curve (fast start, gentle stop,
// no overshoot), t * (2 - t). The back eases are Penner's with overshoot 1.70158 unless given.
//
// Targets: every tween has a target id, the object it acts on (the Transform* or the Material*)
// or, for value tweens, what SetTarget gave (none by default). Kill(target) ends every tween of
// that target. A sequence counts as a tween of each of its tweens' targets: killing the target of
// one of its tweens kills the whole sequence (the rest of the sequence was meant for that target).
//
// Sequences: CreateSequence() gives an empty sequence; Append puts a tween at the end, Join runs a
// tween together with the last appended one, Insert places one at a time, AppendInterval waits and
// AppendCallback calls a function at that point. A tween given to a sequence stops running on its
// own and is advanced by the sequence; it begins (reads its start value) when the sequence reaches
// it. Its delay, duration, ease and callback count inside the sequence; time scale and kills are
// the sequence's. Killing a tween that sits in a sequence kills the sequence.
//
// Storage: tweens live in a pool of slots that grows to the largest number alive at once and is
// reused after that: starting a tween in the steady state allocates nothing. Callbacks and setters
// are kept inside the slot (InplaceFunction): capture at most 64 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/core.h"

namespace sb {

class Material;
class TweenEngine;
struct TweenSlot;
enum class TweenKind : uint8_t;  // what a slot animates (engine/tween.cpp)

enum class Ease : uint8_t {
    Default,  // out-quad
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
};

constexpr float kDefaultOvershoot = 1.70158f;

// The eased fraction for a fraction t in [0, 1] (back eases leave [0, 1] in between).
float EaseValue(Ease ease, float t, float overshoot = kDefaultOvershoot);

// A handle to a tween in the pool. Cheap to copy; reads as gone once the tween ended.
class Tween {
public:
    using Callback = InplaceFunction<void(), 64>;

    Tween() = default;

    // True while the tween waits for its delay or runs (inside a sequence: until it finished).
    bool active() const;
    float duration() const;  // without the delay; for a sequence, the length of its tweens
    float elapsed() const;   // seconds since it was created, its delay included
    const void* target() const;

    Tween SetEase(Ease ease, float overshoot = kDefaultOvershoot) const;
    Tween SetDelay(float seconds) const;
    // Real frame time instead of scaled time (runs while the time scale is 0).
    Tween SetUnscaled(bool unscaled = true) const;
    // The given end value is added to the start value read when the tween begins.
    Tween SetRelative(bool relative = true) const;
    // Called once after the end value was applied (or when killed with `complete`).
    Tween OnComplete(Callback callback) const;
    // The id that Kill(target) and IsTweening(target) match.
    Tween SetTarget(const void* target) const;
    // Ends the tween silently once `object` is destroyed (its setter and callback may use it).
    Tween SetLink(const Object* object) const;

    // Ends the tween; with `complete` it first jumps to its end value and calls its callback.
    void Kill(bool complete = false) const;
    void Complete() const { Kill(true); }

    bool operator==(const Tween& o) const {
        return engine_ == o.engine_ && index_ == o.index_ && generation_ == o.generation_;
    }

protected:
    friend class TweenEngine;
    friend class Sequence;
    Tween(TweenEngine* engine, uint32_t index, uint32_t generation)
        : engine_(engine), index_(index), generation_(generation) {}
    TweenSlot* Live() const;

    TweenEngine* engine_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// A handle to a sequence: tweens, waits and calls one after another.
class Sequence : public Tween {
public:
    Sequence() = default;
    // After everything added so far (and any interval).
    Sequence Append(Tween tween) const;
    // Together with the last appended or inserted tween (at its start).
    Sequence Join(Tween tween) const;
    // At `atSeconds` from the start of the sequence.
    Sequence Insert(float atSeconds, Tween tween) const;
    Sequence AppendInterval(float seconds) const;
    Sequence AppendCallback(Callback callback) const;
    // The handle's options, kept as a sequence so that building can go on after them.
    Sequence SetDelay(float seconds) const { return Keep(Tween::SetDelay(seconds)); }
    Sequence SetUnscaled(bool unscaled = true) const { return Keep(Tween::SetUnscaled(unscaled)); }
    Sequence OnComplete(Callback callback) const { return Keep(Tween::OnComplete(std::move(callback))); }
    Sequence SetTarget(const void* target) const { return Keep(Tween::SetTarget(target)); }
    Sequence SetLink(const Object* object) const { return Keep(Tween::SetLink(object)); }

private:
    friend class TweenEngine;
    using Tween::Tween;
    Sequence Add(Tween tween, int where, float at) const;
    Sequence Keep(Tween) const { return *this; }
};

class TweenEngine {
public:
    explicit TweenEngine(World& world);
    ~TweenEngine();
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    // ---- transforms (target: the transform; linked to its scene object)
    Tween Move(Transform& t, Vector3 worldPosition, float duration);
    Tween MoveLocal(Transform& t, Vector3 localPosition, float duration);
    Tween MoveY(Transform& t, float worldY, float duration);  // world height only; x and z stay free
    Tween MoveLocalY(Transform& t, float localY, float duration);
    Tween Scale(Transform& t, Vector3 localScale, float duration);
    Tween Scale(Transform& t, float uniformScale, float duration) {
        return Scale(t, Vector3{uniformScale, uniformScale, uniformScale}, duration);
    }
    // To the world rotation with these euler angles, the shortest way round. Relative: the euler
    // rotation is applied on top of the start rotation, in world axes.
    Tween Rotate(Transform& t, Vector3 worldEuler, float duration);
    Tween RotateLocal(Transform& t, Vector3 localEuler, float duration);

    // Shakes around the value the transform has when the shake begins and returns to it at the
    // end: `vibrato` moves per second, each turning up to `randomness` degrees away from straight
    // back, of size `strength` (per axis), shrinking to nothing over the shake when `fadeOut`.
    // Shakes run their moves in linear time (the ease is not used).
    Tween ShakeScale(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                     bool fadeOut = true);
    Tween ShakeScale(Transform& t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                     bool fadeOut = true) {
        return ShakeScale(t, duration, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
    }
    Tween ShakePosition(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                        bool fadeOut = true);  // local position
    Tween ShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                        bool fadeOut = true) {
        return ShakePosition(t, duration, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
    }
    Tween ShakeRotation(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                        bool fadeOut = true);  // local euler offsets, degrees
    Tween ShakeRotation(Transform& t, float duration, float strength = 90, int vibrato = 10, float randomness = 90,
                        bool fadeOut = true) {
        return ShakeRotation(t, duration, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
    }

    // ---- materials (target: the material). The property is a colour name ("_Color",
    // "_TintColor"); names longer than 31 characters are refused (logged, empty handle). The
    // material must outlive the tween, or link the tween to the material's owner.
    Tween MaterialColor(Material& m, std::string_view property, Color to, float duration);
    Tween MaterialColor(Material& m, Color to, float duration) { return MaterialColor(m, "_Color", to, duration); }

    // ---- values: the setter gets the eased value every step (no target unless SetTarget).
    template <class F>
    Tween Value(float from, float to, float duration, F&& setter) {
        const float a[4] = {from, 0, 0, 0}, b[4] = {to, 0, 0, 0};
        return AddValue(1, a, b, duration, [f = std::forward<F>(setter)](const float* v) { f(v[0]); });
    }
    template <class F>
    Tween Value(Vector2 from, Vector2 to, float duration, F&& setter) {
        const float a[4] = {from.x, from.y, 0, 0}, b[4] = {to.x, to.y, 0, 0};
        return AddValue(2, a, b, duration, [f = std::forward<F>(setter)](const float* v) { f(Vector2{v[0], v[1]}); });
    }
    template <class F>
    Tween Value(Vector3 from, Vector3 to, float duration, F&& setter) {
        const float a[4] = {from.x, from.y, from.z, 0}, b[4] = {to.x, to.y, to.z, 0};
        return AddValue(3, a, b, duration, [f = std::forward<F>(setter)](const float* v) {
            f(Vector3{v[0], v[1], v[2]});
        });
    }
    template <class F>
    Tween Value(Color from, Color to, float duration, F&& setter) {
        const float a[4] = {from.r, from.g, from.b, from.a}, b[4] = {to.r, to.g, to.b, to.a};
        return AddValue(4, a, b, duration, [f = std::forward<F>(setter)](const float* v) {
            f(Color{v[0], v[1], v[2], v[3]});
        });
    }

    // Calls `callback` once after `delay` seconds (a tween without a value).
    Tween DelayedCall(float delay, Tween::Callback callback);
    Sequence CreateSequence();

    // ---- control
    // Ends every tween of the target (and every sequence holding one); returns how many ended.
    int Kill(const void* target, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(const void* target) const;
    std::size_t activeCount() const;  // running tweens and sequences (not counting their parts)
    std::size_t poolSize() const;     // slots made so far (alive and free)

    // Engine side: advances every running tween by the frame's scaled and unscaled time.
    void Update(float scaledDelta, float unscaledDelta);

private:
    friend class Tween;
    friend class Sequence;
    using Setter = InplaceFunction<void(const float*), 64>;

    Tween AddValue(int components, const float* from, const float* to, float duration, Setter setter);
    Tween AddTransform(TweenKind kind, Transform& t, const float* to, float duration);
    Tween AddShake(TweenKind kind, Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                   bool fadeOut);
    uint32_t Acquire();
    TweenSlot& SlotAt(uint32_t index) const;
    Tween HandleOf(uint32_t index) const;
    void Begin(TweenSlot& s);
    void Apply(TweenSlot& s, float local, bool atEnd);
    int Step(uint32_t index, double elapsed);  // running, finished, dropped or gone (tween.cpp)
    void StepSequence(TweenSlot& s, double local);
    void FinishNow(uint32_t index);           // end values, the parts' callbacks first
    void End(uint32_t index, bool complete);  // ends a top-level tween or sequence
    void Retire(uint32_t index);
    void MarkGone(uint32_t index);
    // Drops the entries of ended tweens and of tweens that joined a sequence, keeping the order.
    // Entries before `checked` have been looked at by Update: only those it saw end are dropped
    // (an entry that ended after its look stays until the next pass, which skips it).
    void CompactActive(std::size_t checked = 0);
    void Release(uint32_t index);
    bool Matches(const TweenSlot& s, const void* target) const;
    uint32_t RootOf(uint32_t index) const;

    struct Chunk;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<uint32_t> free_;
    struct Entry {
        uint32_t index;
        uint32_t generation;
        const void* target;  // a copy, so that Kill(target) mostly scans this list alone
        bool sequence;       // a sequence with several targets: Kill looks inside
        bool ended = false;  // seen ended by Update: dropped by the compaction after it
    };
    void SetEntry(uint32_t index, const void* target, bool sequence);
    void RefreshSequenceEntry(uint32_t index);
    std::vector<Entry> active_;      // top-level tweens in start order
    std::vector<uint32_t> retired_;  // ended inside Update, released after it
    bool updating_ = false;
    uint32_t seed_ = 0x9e3779b9u;
};

}  // namespace sb
