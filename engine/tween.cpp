// The tweening library: pooled tween slots advanced once per frame, sequences as linked slots.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/world_internals.h"
#include "platform/engine/render.h"

namespace sb {

// Runs animations kept in pooled slots and hands out handles made of an index and a generation.
// The factories acquire a slot, and the chained setters change it while its generation is still
// live. Update walks the active list each frame and passes free-standing tweens to Step, which
// waits out the delay, captures start values through Begin on the first run and writes results
// through Apply. A sequence steps its parts the same way. A free-standing tween ends through
// Retire, which bumps generations so that old handles go dead; slots ended during Update return to
// the free list only after the pass.
enum class TweenKind : uint8_t {
    Call,
    Value,
    Move,
    MoveLocal,
    MoveY,
    MoveLocalY,
    Scale,
    Rotate,
    RotateLocal,
    ShakeScale,
    ShakePosition,
    ShakeRotation,
    MaterialColor,
    Sequence,
};

namespace {

// Stands for "no slot" in the parent, child and next links, which hold slot indices.
constexpr uint32_t kNone = 0xffffffffu;
constexpr uint32_t kChunkSize = 64;
// Frame times and durations are floats: a tween that is this close to a point in its run counts as
// there, so that 30 steps of 1/60 s end a 0.5 s tween on the 30th frame and not one frame late.
constexpr double kTimeSlack = 1e-5;

using Kind = TweenKind;

// Done means ended but not yet back in the pool. Finished parts stay Done, still linked to their
// sequence, until the whole sequence is released.
enum class State : uint8_t { Free, Alive, Done };

// What one step of a tween came to.
enum class StepResult : uint8_t { Running, Finished, Dropped, Gone };

bool IsShake(Kind k) { return k == Kind::ShakeScale || k == Kind::ShakePosition || k == Kind::ShakeRotation; }

// A zero state would stay zero through every shift, so AddShake seeds it with an odd number.
uint32_t NextRandom(uint32_t& s) {  // xorshift32: the shakes' own numbers, apart from the game's
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
// Dropping 8 bits leaves 24, which a float holds exactly. The largest result is 16777215/16777216,
// so rounding cannot produce 1.
float RandomUnit(uint32_t& s) { return static_cast<float>(NextRandom(s) >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
// Draws points in the cube from -1 to 1 and keeps the first one inside the unit ball, so no
// direction is favoured towards the cube's corners. Points very near the centre are redrawn, since
// dividing by their length would be inaccurate or a division by zero.
Vector3 RandomDirection(uint32_t& s) {
    for (;;) {
        const Vector3 v{RandomUnit(s) * 2 - 1, RandomUnit(s) * 2 - 1, RandomUnit(s) * 2 - 1};
        const float l2 = v.SqrLength();
        if (l2 > 1e-4f && l2 <= 1.0f) return v / std::sqrt(l2);
    }
}

Vector3 V3(const float* f) { return {f[0], f[1], f[2]}; }
void Store(float* f, Vector3 v) {
    f[0] = v.x;
    f[1] = v.y;
    f[2] = v.z;
}
Quaternion Q(const float* f) { return {f[0], f[1], f[2], f[3]}; }
void Store(float* f, Quaternion q) {
    f[0] = q.x;
    f[1] = q.y;
    f[2] = q.z;
    f[3] = q.w;
}

}  // namespace

// One record serves every kind of tween, and each kind uses only some of the fields. Slots are
// reused, so a field that must start clean has to be reset in Acquire or written by the code that
// reads it later, as AddShake and Begin do for the shake fields.
struct TweenSlot {
    // Goes up each time the tween in this slot ends. A handle or active entry that carries an
    // older number no longer refers to the slot's current tween.
    uint32_t generation = 1;
    State state = State::Free;
    Kind kind = Kind::Call;
    Ease ease = Ease::Default;
    bool unscaled = false;
    bool relative = false;
    // Set just before Begin runs, so start values are captured once, after the delay. Add also
    // reads it to refuse tweens that have already run.
    bool started = false;
    bool fadeOut = true;
    uint8_t components = 0;
    float overshoot = kDefaultOvershoot;
    float delay = 0;
    float duration = 0;
    double elapsed = 0;  // since creation; double so that long runs of small steps add up exactly enough
    // An identity for Kill and IsTweening to compare. The object that is changed is held in
    // transform or material, or reached through the setter.
    const void* target = nullptr;
    // A counted reference, released in Release, in SetLink when replaced, or in the engine's
    // destructor. Null means the tween is tied to no object's life.
    LifeToken* life = nullptr;
    Transform* transform = nullptr;
    Material* material = nullptr;
    char property[32] = {};
    float a[4] = {};  // start value (rotations: a quaternion)
    float b[4] = {};  // end value, or what a relative tween adds
    // Shakes: the move in progress runs from segFrom to segTo.
    float strength[3] = {};
    float randomness = 0;
    // Number of straight moves the shake's duration is split into, at least 2: one out and one
    // home.
    int segments = 0;
    int segment = 0;
    float segFrom[3] = {};
    float segTo[3] = {};
    // Unit direction of the latest turning point; the next one is drawn roughly opposite to it.
    float dir[3] = {};
    uint32_t rng = 1;
    // Sequences and their parts.
    uint32_t parent = kNone;
    // Parts form a singly linked list in the order they were added, which need not be the order of
    // their start times.
    uint32_t firstChild = kNone;
    uint32_t lastChild = kNone;
    uint32_t next = kNone;
    float seqStart = 0;    // a part's start inside its sequence
    float lastStart = 0;   // a sequence's start of the last appended part (for Join)
    float firstStart = 0;  // a sequence's earliest start of a part: before it, nothing runs
    Tween::Callback onComplete;
    InplaceFunction<void(const float*), 64> setter;

    // The length a part takes up in its sequence. Add reads it once, when the part joins.
    float span() const { return delay + duration; }
};

// Slots sit in heap chunks that stay put when the chunk list grows, so a TweenSlot reference stays
// usable while a callback adds tweens.
struct TweenEngine::Chunk {
    TweenSlot slots[kChunkSize];
};

// ---------------------------------------------------------------------------------------------
// Eases

float EaseValue(Ease ease, float t, float s) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::Default:
        // Rises fast and then slows: t = 0.5 already gives 0.75.
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            // Both halves meet at 0.5: the first gives 4 * 0.125, and here u = -1 gives 0.5 * -1 +
            // 1.
            const float u = 2 * t - 2;
            return 0.5f * u * u * u + 1;
        }
        case Ease::InSine:
            return 1 - sb::Cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return sb::Sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return -0.5f * (sb::Cos(kPi * t) - 1);
        case Ease::InBack:
            // Dips below 0 before rising. With s = 1.7 and t = 0.5 this is 0.25 * (1.35 - 1.7) =
            // -0.0875, so the tweened value first moves away from its end.
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            const float u = t - 1;
            // InBack mirrored: with s = 1.7 and t = 0.5 the result is 1.0875, past the end value,
            // before it settles at 1.
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // Each half covers only half the range, so the overshoot is enlarged. The halves join
            // at t = 0.5, where both formulas give 0.5.
            const float s2 = s * 1.525f;
            float u = t * 2;
            if (u < 1) return 0.5f * (u * u * ((s2 + 1) * u - s2));
            u -= 2;
            return 0.5f * (u * u * ((s2 + 1) * u + s2) + 2);
        }
    }
    // A value outside the enumeration falls back to linear.
    return t;
}

// ---------------------------------------------------------------------------------------------
// Handles

TweenSlot* Tween::Live() const {
    // Handles hold no pointer to the slot, so each use looks it up again. A stale generation or a
    // slot that is not Alive gives null, which turns the setters and Kill into no-ops and makes
    // the getters return 0 or null.
    if (!engine_) return nullptr;
    TweenSlot& s = engine_->SlotAt(index_);
    return (s.generation == generation_ && s.state == State::Alive) ? &s : nullptr;
}

bool Tween::active() const { return Live() != nullptr; }
float Tween::duration() const {
    const TweenSlot* s = Live();
    return s ? s->duration : 0.0f;
}
// Includes the delay, unlike duration(). For a part of a sequence it counts from the part's own
// start there.
float Tween::elapsed() const {
    const TweenSlot* s = Live();
    return s ? static_cast<float>(s->elapsed) : 0.0f;
}
const void* Tween::target() const {
    const TweenSlot* s = Live();
    return s ? s->target : nullptr;
}

Tween Tween::SetEase(Ease ease, float overshoot) const {
    if (TweenSlot* s = Live()) {
        s->ease = ease;
        s->overshoot = overshoot;
    }
    return *this;
}
// Set a part's delay before it joins a sequence, because Add takes the span at that moment. A 1 s
// tween with a 0.5 s delay, appended at 2 s, makes the sequence 3.5 s long.
Tween Tween::SetDelay(float seconds) const {
    if (TweenSlot* s = Live()) s->delay = std::max(0.0f, seconds);
    return *this;
}
// Update reads this flag on free-standing tweens only; parts follow the clock of the sequence that
// holds them.
Tween Tween::SetUnscaled(bool unscaled) const {
    if (TweenSlot* s = Live()) s->unscaled = unscaled;
    return *this;
}
// Begin reads this once, when the delay is over, so a later change has no effect.
Tween Tween::SetRelative(bool relative) const {
    if (TweenSlot* s = Live()) s->relative = relative;
    return *this;
}
// Holds one callback; a second call replaces the first. It runs on normal completion or a
// completing Kill, but not after a plain Kill or when the linked object has died.
Tween Tween::OnComplete(Callback callback) const {
    if (TweenSlot* s = Live()) s->onComplete = std::move(callback);
    return *this;
}
// Changes what Kill and IsTweening match, not the object being animated. The active list keeps its
// own copy of the target, so the entry must be refreshed too; for a part, that is the entry of the
// outermost sequence.
Tween Tween::SetTarget(const void* target) const {
    if (TweenSlot* s = Live()) {
        s->target = target;
        if (s->parent != kNone) {
            engine_->RefreshSequenceEntry(engine_->RootOf(index_));
            return *this;
        }
        if (s->kind == Kind::Sequence)
            engine_->RefreshSequenceEntry(index_);
        else
            engine_->SetEntry(index_, target, false);
    }
    return *this;
}
Tween Tween::SetLink(const Object* object) const {
    if (TweenSlot* s = Live()) {
        LifeToken* tok = object ? object->lifeToken() : nullptr;
        // The new reference is taken before the old one is given up, so linking again to the same
        // object cannot drop its token's count to zero in between.
        if (tok) tok->AddRef();
        if (s->life) s->life->Release();
        s->life = tok;
    }
    return *this;
}
// A part cannot be ended alone: killing it ends the outermost sequence around it.
void Tween::Kill(bool complete) const {
    if (Live()) engine_->End(engine_->RootOf(index_), complete);
}

Sequence Sequence::Append(Tween tween) const { return Add(tween, 0, 0); }
Sequence Sequence::Join(Tween tween) const { return Add(tween, 1, 0); }
Sequence Sequence::Insert(float atSeconds, Tween tween) const { return Add(tween, 2, atSeconds); }
// Only moves the end. The next Append starts after the gap, while Join still lines up with the
// last added part.
Sequence Sequence::AppendInterval(float seconds) const {
    if (TweenSlot* s = Live()) s->duration += std::max(0.0f, seconds);
    return *this;
}
Sequence Sequence::AppendCallback(Callback callback) const {
    if (!Live()) return *this;
    // The call is a part with no length, so it fires when the sequence reaches its current end and
    // does not extend it.
    return Append(engine_->DelayedCall(0, std::move(callback)));
}

// `where` is 0 for append, 1 for join and 2 for insert. Append A (1 s), an interval of 0.5 s, then
// B (2 s): A starts at 0 and B at 1.5, and the duration becomes 3.5. Joining C (1 s) also starts
// it at 1.5 and leaves the duration at 3.5.
Sequence Sequence::Add(Tween tween, int where, float at) const {
    TweenSlot* seq = Live();
    TweenSlot* part = tween.Live();
    // Links are plain indices, so a tween of another engine would point into the wrong pool. Dead
    // handles and a sequence added to itself are ignored here without a warning.
    if (!seq || !part || tween.engine_ != engine_ || tween.index_ == index_) return *this;
    // A part must be a fresh, free-standing tween; anything else would run twice or lose its place.
    bool cycle = false;  // a sequence cannot hold one of the sequences that hold it
    for (uint32_t up = seq->parent; up != kNone; up = engine_->SlotAt(up).parent) cycle = cycle || up == tween.index_;
    if (cycle || part->parent != kNone || part->started || part->elapsed > 0 || seq->started || seq->elapsed > 0) {
        Log::Warning("Tween: only a tween that has not run yet can join a sequence that has not run yet");
        return *this;
    }
    float start = seq->duration;
    if (where == 1) start = seq->lastStart;
    if (where == 2) start = std::max(0.0f, at);
    // From here on the part's own active entry counts for nothing: Update, Kill, KillAll,
    // IsTweening and activeCount skip slots that have a parent, and compaction drops the entry.
    part->parent = index_;
    part->seqStart = start;
    // Acquire does not reset firstStart, so the first part has to set it outright before later
    // ones can lower it.
    seq->firstStart = seq->firstChild == kNone ? start : std::min(seq->firstStart, start);
    part->next = kNone;
    if (seq->lastChild == kNone)
        seq->firstChild = tween.index_;
    else
        engine_->SlotAt(seq->lastChild).next = tween.index_;
    seq->lastChild = tween.index_;
    // Updated for inserted parts too, so a Join after an Insert starts with the inserted part.
    seq->lastStart = start;
    seq->duration = std::max(seq->duration, start + part->span());
    engine_->RefreshSequenceEntry(index_);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// The engine

TweenEngine::TweenEngine(World&) {}

// Slots give back only their token references here. Free slots are walked as well, but Release has
// already nulled their token.
TweenEngine::~TweenEngine() {
    for (auto& c : chunks_)
        for (TweenSlot& s : c->slots)
            if (s.life) {
                s.life->Release();
                s.life = nullptr;
            }
}

// Searches from the newest entry, since targets are mostly set right after creation. If no entry
// matches, nothing happens.
void TweenEngine::SetEntry(uint32_t index, const void* target, bool sequence) {
    const uint32_t gen = SlotAt(index).generation;
    for (std::size_t i = active_.size(); i-- > 0;)
        if (active_[i].index == index && active_[i].generation == gen) {
            active_[i].target = target;
            active_[i].sequence = sequence;
            return;
        }
}

void TweenEngine::RefreshSequenceEntry(uint32_t index) {
    // One target for the whole sequence lets Kill compare the entry alone.
    const TweenSlot& seq = SlotAt(index);
    // Works out what Kill may compare. Parts aimed at A and A give an entry with target A; parts
    // aimed at A and B give a null target with the sequence flag set, which makes Kill and
    // IsTweening walk the parts. A nested sequence counts as mixed without looking inside it.
    const void* common = seq.target;
    bool mixed = false;
    for (uint32_t c = seq.firstChild; c != kNone && !mixed; c = SlotAt(c).next) {
        const TweenSlot& part = SlotAt(c);
        if (part.kind == Kind::Sequence || (part.target && common && part.target != common))
            mixed = true;
        else if (part.target)
            common = part.target;
    }
    SetEntry(index, mixed ? nullptr : common, mixed);
}

// Index 130 is slot 2 of chunk 2, as 130 / 64 = 2 and 130 % 64 = 2.
TweenSlot& TweenEngine::SlotAt(uint32_t index) const {
    SB_ASSERT(index / kChunkSize < chunks_.size(), "tween slot index out of range");
    return chunks_[index / kChunkSize]->slots[index % kChunkSize];
}

Tween TweenEngine::HandleOf(uint32_t index) const {
    return Tween(const_cast<TweenEngine*>(this), index, SlotAt(index).generation);
}

uint32_t TweenEngine::Acquire() {
    if (free_.empty()) {
        // Growth happens only while the number of tweens alive at once reaches a new high.
        const uint32_t base = static_cast<uint32_t>(chunks_.size() * kChunkSize);
        chunks_.push_back(std::make_unique<Chunk>());
        const std::size_t total = chunks_.size() * kChunkSize;
        // Reserved for every slot, so giving slots back or retiring them need not allocate. The
        // active list gets double the room because ended entries linger in it until a compaction.
        free_.reserve(total);
        active_.reserve(total * 2);
        retired_.reserve(total);
        // Pushed from high to low, so that pop_back hands out the lowest index of the new chunk
        // first.
        for (uint32_t i = kChunkSize; i-- > 0;) free_.push_back(base + i);
    }
    // Tweens started and killed between frames leave ended entries behind; drop them before the
    // list would have to grow.
    if (!updating_ && active_.size() == active_.capacity()) CompactActive();
    const uint32_t index = free_.back();
    free_.pop_back();
    // The generation is left alone here: it went up when the previous tween ended, so old handles
    // already fail to match.
    TweenSlot& s = SlotAt(index);
    s.state = State::Alive;
    s.kind = Kind::Call;
    s.ease = Ease::Default;
    s.unscaled = s.relative = s.started = false;
    s.fadeOut = true;
    s.components = 0;
    s.overshoot = kDefaultOvershoot;
    s.delay = s.duration = 0;
    s.elapsed = 0;
    s.target = nullptr;
    s.life = nullptr;
    s.transform = nullptr;
    s.material = nullptr;
    s.property[0] = '\0';
    s.parent = s.firstChild = s.lastChild = s.next = kNone;
    s.seqStart = s.lastStart = 0;
    s.segments = s.segment = 0;
    // Callers rely on this entry being the last one: AddTransform and MaterialColor write their
    // target through active_.back() straight after Acquire.
    active_.push_back({index, s.generation, nullptr, false});
    return index;
}

Tween TweenEngine::AddValue(int components, const float* from, const float* to, float duration, Setter setter) {
    const uint32_t i = Acquire();
    TweenSlot& s = SlotAt(i);
    s.kind = Kind::Value;
    s.components = static_cast<uint8_t>(components);
    s.duration = std::max(0.0f, duration);
    // Copies four floats whatever `components` says, so `from` and `to` must both point to four
    // readable floats.
    std::memcpy(s.a, from, sizeof s.a);
    std::memcpy(s.b, to, sizeof s.b);
    s.setter = std::move(setter);
    return HandleOf(i);
}

Tween TweenEngine::AddTransform(Kind kind, Transform& t, const float* to, float duration) {
    const uint32_t i = Acquire();
    TweenSlot& s = SlotAt(i);
    s.kind = kind;
    s.duration = std::max(0.0f, duration);
    s.transform = &t;
    s.target = &t;
    active_.back().target = &t;
    // Tied to the life of the transform's game object, so that Step and FinishNow stop before
    // touching the transform once the object is gone.
    s.life = t.gameObject().lifeToken();
    s.life->AddRef();
    std::memcpy(s.b, to, sizeof s.b);
    return HandleOf(i);
}

Tween TweenEngine::Move(Transform& t, Vector3 p, float d) {
    // Padded to four floats because AddTransform copies the whole array.
    const float v[4] = {p.x, p.y, p.z, 0};
    return AddTransform(Kind::Move, t, v, d);
}
Tween TweenEngine::MoveLocal(Transform& t, Vector3 p, float d) {
    const float v[4] = {p.x, p.y, p.z, 0};
    return AddTransform(Kind::MoveLocal, t, v, d);
}
Tween TweenEngine::MoveY(Transform& t, float y, float d) {
    const float v[4] = {y, 0, 0, 0};
    return AddTransform(Kind::MoveY, t, v, d);
}
Tween TweenEngine::MoveLocalY(Transform& t, float y, float d) {
    // A height tween keeps its value in element 0; Begin and Apply read it from there.
    const float v[4] = {y, 0, 0, 0};
    return AddTransform(Kind::MoveLocalY, t, v, d);
}
Tween TweenEngine::Scale(Transform& t, Vector3 s, float d) {
    const float v[4] = {s.x, s.y, s.z, 0};
    return AddTransform(Kind::Scale, t, v, d);
}
Tween TweenEngine::Rotate(Transform& t, Vector3 e, float d) {
    const float v[4] = {e.x, e.y, e.z, 0};
    return AddTransform(Kind::Rotate, t, v, d);
}
Tween TweenEngine::RotateLocal(Transform& t, Vector3 e, float d) {
    const float v[4] = {e.x, e.y, e.z, 0};
    return AddTransform(Kind::RotateLocal, t, v, d);
}

Tween TweenEngine::AddShake(Kind kind, Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                            bool fadeOut) {
    const float none[4] = {};
    Tween h = AddTransform(kind, t, none, duration);
    TweenSlot& s = SlotAt(h.index_);
    Store(s.strength, strength);
    s.randomness = std::clamp(randomness, 0.0f, 180.0f);
    s.fadeOut = fadeOut;
    // Vibrato is turning points per second: 10 over 0.5 s gives 5 segments. The lower limit of 2
    // also keeps the division by segments in Begin and Apply valid for short or zero durations.
    s.segments = std::max(2, static_cast<int>(std::lround(static_cast<float>(std::max(vibrato, 0)) * s.duration)));
    // Moves the engine's seed on, so each shake gets its own number stream. Setting the low bit
    // keeps the xorshift state from being zero.
    seed_ = seed_ * 1664525u + 1013904223u;
    s.rng = seed_ | 1u;
    return h;
}
Tween TweenEngine::ShakeScale(Transform& t, float d, Vector3 st, int vib, float rnd, bool fade) {
    return AddShake(Kind::ShakeScale, t, d, st, vib, rnd, fade);
}
Tween TweenEngine::ShakePosition(Transform& t, float d, Vector3 st, int vib, float rnd, bool fade) {
    return AddShake(Kind::ShakePosition, t, d, st, vib, rnd, fade);
}
Tween TweenEngine::ShakeRotation(Transform& t, float d, Vector3 st, int vib, float rnd, bool fade) {
    return AddShake(Kind::ShakeRotation, t, d, st, vib, rnd, fade);
}

Tween TweenEngine::MaterialColor(Material& m, std::string_view property, Color to, float duration) {
    // Leaves room for the terminating zero, so up to 31 characters fit. A longer name starts
    // nothing and returns an empty handle.
    if (property.size() >= sizeof(TweenSlot::property)) {
        Log::Error("Tween: colour property name too long: " + std::string(property));
        return {};
    }
    const uint32_t i = Acquire();
    TweenSlot& s = SlotAt(i);
    s.kind = Kind::MaterialColor;
    s.duration = std::max(0.0f, duration);
    // Held by bare pointer and, unlike a transform tween, without a life token; SetLink can tie
    // the tween to an object.
    s.material = &m;
    s.target = &m;
    active_.back().target = &m;
    std::memcpy(s.property, property.data(), property.size());
    s.property[property.size()] = '\0';
    s.b[0] = to.r;
    s.b[1] = to.g;
    s.b[2] = to.b;
    s.b[3] = to.a;
    return HandleOf(i);
}

// A tween with no duration: it finishes on the first step after its delay, and the work is done by
// its completion callback.
Tween TweenEngine::DelayedCall(float delay, Tween::Callback callback) {
    const uint32_t i = Acquire();
    TweenSlot& s = SlotAt(i);
    s.kind = Kind::Call;
    s.delay = std::max(0.0f, delay);
    s.onComplete = std::move(callback);
    return HandleOf(i);
}

Sequence TweenEngine::CreateSequence() {
    const uint32_t i = Acquire();
    SlotAt(i).kind = Kind::Sequence;
    return Sequence(this, i, SlotAt(i).generation);
}

// ---- running

void TweenEngine::Begin(TweenSlot& s) {
    switch (s.kind) {
        case Kind::Call:
        case Kind::Sequence:
            break;
        case Kind::Value:
            // Turns the stored offset into an absolute end value, so Apply need not know about
            // relative tweens. Running Begin twice would add the start twice.
            if (s.relative)
                for (int k = 0; k < 4; ++k) s.b[k] += s.a[k];
            break;
        case Kind::Move:
        case Kind::MoveLocal:
        case Kind::Scale: {
            const Vector3 v = s.kind == Kind::Move        ? s.transform->position()
                              : s.kind == Kind::MoveLocal ? s.transform->localPosition()
                                                          : s.transform->localScale();
            Store(s.a, v);
            if (s.relative) Store(s.b, v + V3(s.b));
            break;
        }
        case Kind::MoveY:
        case Kind::MoveLocalY:
            s.a[0] = s.kind == Kind::MoveY ? s.transform->position().y : s.transform->localPosition().y;
            if (s.relative) s.b[0] += s.a[0];
            break;
        case Kind::Rotate:
        case Kind::RotateLocal: {
            const Quaternion start = s.kind == Kind::Rotate ? s.transform->rotation() : s.transform->localRotation();
            const Quaternion turn = Quaternion::Euler(V3(s.b));
            Store(s.a, start);
            // A relative turn is applied on top of the starting rotation. Normalising removes the
            // rounding drift of the product.
            Store(s.b, s.relative ? (turn * start).Normalized() : turn);
            break;
        }
        case Kind::ShakeScale:
        case Kind::ShakePosition: {
            Store(s.a, s.kind == Kind::ShakeScale ? s.transform->localScale() : s.transform->localPosition());
            break;
        }
        case Kind::ShakeRotation:
            Store(s.a, s.transform->localRotation());
            break;
        case Kind::MaterialColor: {
            const Color c = s.material->GetColor(s.property);
            s.a[0] = c.r;
            s.a[1] = c.g;
            s.a[2] = c.b;
            s.a[3] = c.a;
            if (s.relative)
                for (int k = 0; k < 4; ++k) s.b[k] += s.a[k];
            break;
        }
    }
    if (IsShake(s.kind)) {
        s.segment = 0;
        Store(s.segFrom, Vector3{});
        const Vector3 d = RandomDirection(s.rng);
        Store(s.dir, d);
        // With fadeOut the turning points shrink evenly: for 10 segments the first lies at 0.9 of
        // the strength, the next at 0.8, and the last move ends at zero.
        const float m = s.fadeOut ? static_cast<float>(s.segments - 1) / static_cast<float>(s.segments) : 1.0f;
        Store(s.segTo, Vector3::Scale(d, V3(s.strength)) * m);
    }
}

namespace {

// Moves a shake's current move on to segment `k`, drawing the turning points in order.
void AdvanceShake(TweenSlot& s, int k) {
    // A long frame may skip several segments. Each one is still drawn in turn, so the path depends
    // on the seed and not on the frame rate.
    while (s.segment < k) {
        ++s.segment;
        std::memcpy(s.segFrom, s.segTo, sizeof s.segTo);
        const int point = s.segment + 1;  // the end of the new move
        if (point >= s.segments) {
            Store(s.segTo, Vector3{});  // the last move comes home
            continue;
        }
        // Roughly back the way it came, turned by up to `randomness` degrees.
        const Vector3 back = -V3(s.dir);
        const Vector3 r = RandomDirection(s.rng);
        // Removing the share of r that lies along back leaves a vector at right angles to it. If r
        // was almost parallel, little remains, so a cross product with Up is used, and with Right
        // in case back itself points along Up.
        Vector3 side = r - back * Vector3::Dot(r, back);
        if (side.SqrLength() < 1e-6f) side = Vector3::Cross(back, Vector3::Up());
        if (side.SqrLength() < 1e-6f) side = Vector3::Cross(back, Vector3::Right());
        side = side.Normalized();
        const float angle = (RandomUnit(s.rng) * 2 - 1) * s.randomness * kDeg2Rad;
        // Mixing two perpendicular unit vectors by cosine and sine turns back by exactly `angle`
        // towards side.
        const Vector3 d = (back * sb::Cos(angle) + side * sb::Sin(angle)).Normalized();
        Store(s.dir, d);
        const float m = s.fadeOut ? static_cast<float>(s.segments - point) / static_cast<float>(s.segments) : 1.0f;
        Store(s.segTo, Vector3::Scale(d, V3(s.strength)) * m);
    }
}

}  // namespace

// Writes the value for one moment of the run. Division by the duration is reached only when atEnd
// is false, and Step sets atEnd for durations of zero or within the time slack.
void TweenEngine::Apply(TweenSlot& s, float local, bool atEnd) {
    if (s.kind == Kind::Call || s.kind == Kind::Sequence) return;
    if (IsShake(s.kind)) {
        Vector3 offset;
        if (!atEnd) {
            // The whole part of f picks the segment and the rest is the way along it: 0.25 s into
            // a 1 s shake of 10 segments gives f = 2.5, halfway through segment 2.
            const float f = std::clamp(local / s.duration, 0.0f, 1.0f) * static_cast<float>(s.segments);
            const int k = std::min(static_cast<int>(f), s.segments - 1);
            AdvanceShake(s, k);
            offset = Vector3::Lerp(V3(s.segFrom), V3(s.segTo), f - static_cast<float>(k));
        }
        switch (s.kind) {
            case Kind::ShakeScale:
                s.transform->SetLocalScale(V3(s.a) + offset);
                break;
            case Kind::ShakePosition:
                s.transform->SetLocalPosition(V3(s.a) + offset);
                break;
            default:
                // The offset is taken as Euler angles and applied in the object's own frame, after
                // its captured rotation.
                s.transform->SetLocalRotation(Q(s.a) * Quaternion::Euler(offset));
                break;
        }
        return;
    }
    const float p = atEnd ? 1.0f : EaseValue(s.ease, local / s.duration, s.overshoot);
    float v[4];
    // The end value is copied rather than computed, so neither rounding nor an ease that misses 1
    // slightly leaves the result off target.
    for (int k = 0; k < 4; ++k) v[k] = atEnd ? s.b[k] : s.a[k] + (s.b[k] - s.a[k]) * p;
    switch (s.kind) {
        case Kind::Value:
            s.setter(v);
            break;
        case Kind::Move:
            s.transform->SetPosition(V3(v));
            break;
        case Kind::MoveLocal:
            s.transform->SetLocalPosition(V3(v));
            break;
        case Kind::MoveY: {
            // Read afresh on each step, so that only the height is driven and other code or tweens
            // may move the object along x and z meanwhile.
            Vector3 pos = s.transform->position();
            pos.y = v[0];
            s.transform->SetPosition(pos);
            break;
        }
        case Kind::MoveLocalY: {
            Vector3 pos = s.transform->localPosition();
            pos.y = v[0];
            s.transform->SetLocalPosition(pos);
            break;
        }
        case Kind::Scale:
            s.transform->SetLocalScale(V3(v));
            break;
        case Kind::Rotate:
        case Kind::RotateLocal: {
            const Quaternion q = atEnd ? Q(s.b) : Quaternion::Slerp(Q(s.a), Q(s.b), p).Normalized();
            if (s.kind == Kind::Rotate)
                s.transform->SetRotation(q);
            else
                s.transform->SetLocalRotation(q);
            break;
        }
        case Kind::MaterialColor:
            s.material->SetColor(s.property, Color{v[0], v[1], v[2], v[3]});
            break;
        default:
            break;
    }
}

// Looks through nested parts as well, including ones already finished, since they stay linked
// until the sequence is released.
bool TweenEngine::Matches(const TweenSlot& s, const void* target) const {
    if (s.target == target) return true;
    for (uint32_t c = s.firstChild; c != kNone; c = SlotAt(c).next)
        if (Matches(SlotAt(c), target)) return true;
    return false;
}

uint32_t TweenEngine::RootOf(uint32_t index) const {
    while (SlotAt(index).parent != kNone) index = SlotAt(index).parent;
    return index;
}

namespace {
bool LinkAlive(const TweenSlot& s) { return !s.life || s.life->alive; }
}  // namespace

// Advances one tween to `elapsed`, which includes its delay and counts from its start in its
// sequence if it is a part. StepResult is private to this file, hence the int. Setters and
// callbacks may end the tween during the call; the generation saved here reveals that, and Gone
// tells the caller to leave the slot alone.
int TweenEngine::Step(uint32_t index, double elapsed) {
    TweenSlot& s = SlotAt(index);
    const uint32_t gen = s.generation;
    s.elapsed = elapsed;
    // Checked before Begin and Apply, which would use the object. Dropped ends the tween without a
    // final value or its completion callback.
    if (!LinkAlive(s)) return static_cast<int>(StepResult::Dropped);
    if (elapsed < s.delay - kTimeSlack) return static_cast<int>(StepResult::Running);
    if (!s.started) {
        s.started = true;
        Begin(s);
    }
    const double local = std::max(0.0, elapsed - s.delay);
    if (s.kind == Kind::Sequence) {
        // Before its first part starts (an interval at its head) a sequence has nothing to step.
        if (s.firstChild != kNone && local - s.firstStart < -kTimeSlack && local < s.duration - kTimeSlack)
            return static_cast<int>(StepResult::Running);
        StepSequence(s, local);
        if (s.generation != gen) return static_cast<int>(StepResult::Gone);
        if (local < s.duration - kTimeSlack) return static_cast<int>(StepResult::Running);
        // Rounding may leave a part that ends exactly with the sequence one step short.
        FinishNow(index);
        return static_cast<int>(s.generation != gen ? StepResult::Gone : StepResult::Finished);
    }
    const bool atEnd = local >= s.duration - kTimeSlack;
    Apply(s, static_cast<float>(local), atEnd);
    if (s.generation != gen) return static_cast<int>(StepResult::Gone);  // the setter ended it
    return static_cast<int>(atEnd ? StepResult::Finished : StepResult::Running);
}

// Steps the parts that are due, in the order they were added. Each part's clock is the sequence's
// time less its own start: at 2 s, a part starting at 1.5 s is stepped to 0.5 s. The sequence's
// ease plays no role.
void TweenEngine::StepSequence(TweenSlot& seq, double local) {
    const uint32_t gen = seq.generation;
    for (uint32_t c = seq.firstChild; c != kNone;) {
        TweenSlot& part = SlotAt(c);
        // Read before stepping, because a callback can end the sequence.
        const uint32_t next = part.next;
        const double at = local - part.seqStart;
        if (part.state == State::Alive && at >= -kTimeSlack) {
            const auto r = static_cast<StepResult>(Step(c, at));
            if (seq.generation != gen) return;
            if (r == StepResult::Finished || r == StepResult::Dropped) {
                // Closed before its callback runs, so the part's handle already reads as inactive
                // there and the part is not stepped again.
                part.state = State::Done;
                ++part.generation;
                if (r == StepResult::Finished && part.onComplete) {
                    // Moved to a local so that the function object survives whatever the callback
                    // does to the slot.
                    const Tween::Callback cb = std::move(part.onComplete);
                    part.onComplete = nullptr;
                    cb();
                    // The callback may have killed the sequence, in which case the remaining parts
                    // must not run.
                    if (seq.generation != gen) return;
                }
            }
        }
        c = next;
    }
}

// Jumps to the end value, skipping any delay left. Begin still has to run first, as a relative
// tween learns its end only from its start. For a sequence, all parts still alive are finished in
// list order, with their callbacks; the callback of `index` itself is left to the caller.
void TweenEngine::FinishNow(uint32_t index) {
    TweenSlot& s = SlotAt(index);
    const uint32_t gen = s.generation;
    if (!LinkAlive(s)) return;
    if (!s.started) {
        s.started = true;
        Begin(s);
    }
    if (s.kind != Kind::Sequence) {
        Apply(s, s.duration, true);
        return;
    }
    for (uint32_t c = s.firstChild; c != kNone;) {
        TweenSlot& part = SlotAt(c);
        // Saved because a callback that kills the sequence outside Update releases its parts at
        // once and clears their links.
        const uint32_t next = part.next;
        if (part.state == State::Alive) {
            const bool alive = LinkAlive(part);
            FinishNow(c);
            if (s.generation != gen) return;
            part.state = State::Done;
            ++part.generation;
            // A part whose linked object has died is closed without writing a value or calling
            // back.
            if (alive && part.onComplete) {
                const Tween::Callback cb = std::move(part.onComplete);
                part.onComplete = nullptr;
                cb();
                if (s.generation != gen) return;
            }
        }
        c = next;
    }
}

// Ends a root tween. With `complete` it first jumps to the end and then calls back; if the linked
// object is dead it just retires.
void TweenEngine::End(uint32_t index, bool complete) {
    TweenSlot& s = SlotAt(index);
    if (s.state != State::Alive) return;
    const uint32_t gen = s.generation;
    if (!complete || !LinkAlive(s)) {
        Retire(index);
        return;
    }
    FinishNow(index);
    // A setter or part callback may already have ended this tween, and its slot may even hold a
    // new one by now.
    if (s.generation != gen) return;
    // Taken out before Retire, which outside Update clears the slot's callback at once. Calling it
    // last lets it start new tweens, even in this same slot.
    const Tween::Callback cb = std::move(s.onComplete);
    Retire(index);
    if (cb) cb();
}

void TweenEngine::MarkGone(uint32_t index) {
    // Every handle to the tween or to one of its parts, however deep, reads as gone from here on.
    TweenSlot& s = SlotAt(index);
    if (s.state == State::Alive) {
        s.state = State::Done;
        ++s.generation;
    }
    for (uint32_t c = s.firstChild; c != kNone; c = SlotAt(c).next) MarkGone(c);
}

void TweenEngine::Retire(uint32_t index) {
    TweenSlot& s = SlotAt(index);
    if (s.state != State::Alive) return;
    MarkGone(index);
    // Inside Update the slot may still be on the stack; it is released once the pass is over.
    if (updating_)
        retired_.push_back(index);
    else
        Release(index);
}

void TweenEngine::Release(uint32_t index) {
    TweenSlot& s = SlotAt(index);
    for (uint32_t c = s.firstChild; c != kNone;) {
        // Releasing a part clears its next link, so the link is read first.
        const uint32_t next = SlotAt(c).next;
        Release(c);
        c = next;
    }
    // Covers a slot that comes here without passing MarkGone; otherwise its old handles would
    // match the slot's next tween.
    if (s.state == State::Alive) ++s.generation;
    s.state = State::Free;
    s.onComplete = nullptr;
    s.setter = nullptr;
    if (s.life) s.life->Release();
    s.life = nullptr;
    s.transform = nullptr;
    s.material = nullptr;
    s.target = nullptr;
    s.firstChild = s.lastChild = s.next = s.parent = kNone;
    free_.push_back(index);
}

// Ends every root tween that matches the target itself or through one of its parts, and returns
// the number of roots, not parts. One matching part therefore ends its whole sequence.
int TweenEngine::Kill(const void* target, bool complete) {
    if (!target) return 0;
    int count = 0;
    // Tweens that callbacks start while this runs are not looked at.
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Copied, because callbacks run by End can add entries and move the list's storage.
        const Entry e = active_[i];
        // A cheap rejection from the entry alone; only mixed sequences need their parts searched.
        if (e.target != target && !e.sequence) continue;
        const TweenSlot& s = SlotAt(e.index);
        if (s.generation != e.generation || s.state != State::Alive || s.parent != kNone) continue;
        if (!Matches(s, target)) continue;
        End(e.index, complete);
        ++count;
    }
    return count;
}

int TweenEngine::KillAll(bool complete) {
    int count = 0;
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Entry e = active_[i];
        const TweenSlot& s = SlotAt(e.index);
        if (s.generation != e.generation || s.state != State::Alive || s.parent != kNone) continue;
        End(e.index, complete);
        ++count;
    }
    return count;
}

bool TweenEngine::IsTweening(const void* target) const {
    if (!target) return false;
    for (const Entry& e : active_) {
        if (e.target != target && !e.sequence) continue;
        const TweenSlot& s = SlotAt(e.index);
        if (s.generation == e.generation && s.state == State::Alive && s.parent == kNone && Matches(s, target))
            return true;
    }
    return false;
}

// Counts a sequence as one, however many parts it has.
std::size_t TweenEngine::activeCount() const {
    std::size_t n = 0;
    for (const Entry& e : active_) {
        const TweenSlot& s = SlotAt(e.index);
        if (s.generation == e.generation && s.state == State::Alive && s.parent == kNone) ++n;
    }
    return n;
}

std::size_t TweenEngine::poolSize() const { return chunks_.size() * kChunkSize; }

// Closes the gaps while keeping the order. For entries before `checked`, the mark left by Update
// decides without looking at the slot. One ended by a later callback in the same pass is unmarked
// and stays until a later compaction, and readers skip it by its generation.
void TweenEngine::CompactActive(std::size_t checked) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < active_.size(); ++r) {
        const Entry e = active_[r];
        if (r < checked) {
            if (!e.ended) active_[w++] = e;
            continue;
        }
        const TweenSlot& s = SlotAt(e.index);
        if (s.generation == e.generation && s.state == State::Alive && s.parent == kNone) active_[w++] = e;
    }
    active_.resize(w);
}

// Runs one frame. While updating_ is set, Retire queues slots instead of freeing them and Acquire
// does not compact the list, so neither indices nor slots are recycled under the loop.
void TweenEngine::Update(float scaledDelta, float unscaledDelta) {
    updating_ = true;
    // Tweens started by callbacks during this pass lie beyond n and get their first step in the
    // next Update.
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Entry e = active_[i];
        TweenSlot& s = SlotAt(e.index);
        if (s.generation != e.generation || s.state != State::Alive || s.parent != kNone) {
            active_[i].ended = true;
            continue;
        }
        const double elapsed = s.elapsed + (s.unscaled ? unscaledDelta : scaledDelta);
        // Still waiting out its delay, or a sequence before its first part: what Step would do,
        // without the call.
        if (LinkAlive(s)) {
            bool idle = elapsed < s.delay - kTimeSlack;
            // Needs `started`, so that a sequence's first due frame goes through Step, which sets
            // that flag.
            if (!idle && s.kind == Kind::Sequence && s.started && s.firstChild != kNone) {
                const double local = std::max(0.0, elapsed - s.delay);
                idle = local - s.firstStart < -kTimeSlack && local < s.duration - kTimeSlack;
            }
            if (idle) {
                s.elapsed = elapsed;
                continue;
            }
        }
        const auto r = static_cast<StepResult>(Step(e.index, elapsed));
        if (r == StepResult::Dropped) {
            Retire(e.index);
        } else if (r == StepResult::Finished) {
            // Same order as in End: the tween is already retired when its callback runs, so the
            // callback sees it as inactive and can start a new one on the same target.
            const Tween::Callback cb = std::move(s.onComplete);
            Retire(e.index);
            if (cb) cb();
        }
        if (s.generation != e.generation || s.state != State::Alive || s.parent != kNone) active_[i].ended = true;
    }
    updating_ = false;
    // Entries added during the pass, from n on, carry no mark and are checked against their slots.
    CompactActive(n);
    // Only now can Acquire hand these slots out again, as no Step on the stack still refers to
    // them.
    for (std::size_t i = 0; i < retired_.size(); ++i) Release(retired_[i]);
    retired_.clear();
}

}  // namespace sb
