// Animation clips, controllers and the Animator, advanced by the animation system in the update phase.
#include "platform/engine/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/world_internals.h"
#include "platform/engine/render.h"

namespace sb {

namespace {
// Frame times are floats: an event this close to the end of a step counts as passed in that step.
constexpr double kTimeSlack = 1e-5;
// More passes of a looping clip than this in one frame fire their events only this often.
constexpr double kMaxPassesPerStep = 64;
}  // namespace

// Keeps the list of enabled animators and advances them once per frame.
class AnimationSystem final : public EngineSystem {
public:
    explicit AnimationSystem(World&) { animators_.reserve(64); }
    void Add(Animator* a) { animators_.push_back(a); }
    // Only blanks the entry. An event handler may disable an animator while OnUpdatePhase walks
    // the list, and erasing here would shift the entries still to be visited.
    void Remove(Animator* a) {
        for (auto& e : animators_)
            if (e == a) e = nullptr;
        dirty_ = true;
    }
    void OnUpdatePhase(World& world) override {
        const Time& t = world.time();
        // Animators enabled by an event handler start with the next frame.
        const std::size_t n = animators_.size();
        // Walks by index because Add may grow the vector from inside a handler, which would
        // invalidate iterators. An entry blanked earlier in the same walk is skipped.
        for (std::size_t i = 0; i < n; ++i) {
            Animator* a = animators_[i];
            if (!a) continue;
            a->Advance(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
        }
        // The blanks are removed only after the walk; std::remove keeps the remaining animators in
        // the order they were enabled.
        if (dirty_) {
            animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
            dirty_ = false;
        }
    }

private:
    std::vector<Animator*> animators_;
    bool dirty_ = false;
};

// ---------------------------------------------------------------------------------------------
// Clips

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : name_(std::move(name)), length_(std::max(0.0f, length)), loop_(loop) {}

// A track without keys is dropped, so Sample can use the first and last key unchecked. The sort is
// stable, so keys with equal times keep the order given: two keys at 1 s make a jump from the
// first one's value to the second one's.
AnimationClip& AnimationClip::AddTrack(std::string path, int components, Setter set, std::vector<Key> keys,
                                       KeyInterpolation interpolation) {
    if (keys.empty()) return *this;
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    tracks_.push_back({std::move(path), components, interpolation, std::move(set), std::move(keys)});
    return *this;
}

// Every key holds four floats. The unused fourth is set to 0 so that Sample can blend all four
// without asking how many the track uses.
std::vector<AnimationClip::Key> AnimationClip::Vector3Keys(const std::vector<Keyframe<Vector3>>& keys) {
    std::vector<Key> k;
    k.reserve(keys.size());
    for (const auto& e : keys) k.push_back({e.time, {e.value.x, e.value.y, e.value.z, 0}});
    return k;
}

// The setter writes all three axes together, so a clip that moves only one axis must still carry
// the wanted values of the other two in its keys.
AnimationClip& AnimationClip::LocalPosition(std::string path, const std::vector<Keyframe<Vector3>>& keys,
                                            KeyInterpolation interpolation) {
    return AddTrack(
        std::move(path), 3,
        [](GameObject& g, const float* v) {
            g.transform().SetLocalPosition({v[0], v[1], v[2]});
        },
        Vector3Keys(keys), interpolation);
}

AnimationClip& AnimationClip::LocalScale(std::string path, const std::vector<Keyframe<Vector3>>& keys,
                                         KeyInterpolation interpolation) {
    return AddTrack(
        std::move(path), 3,
        [](GameObject& g, const float* v) {
            g.transform().SetLocalScale({v[0], v[1], v[2]});
        },
        Vector3Keys(keys), interpolation);
}

// Angles are blended per axis as plain numbers, not along the shortest turn: halfway between keys
// of 350 and 10 degrees the angle is 180. Use 350 and 370 for a turn of 20 degrees.
AnimationClip& AnimationClip::LocalEuler(std::string path, const std::vector<Keyframe<Vector3>>& keys,
                                         KeyInterpolation interpolation) {
    return AddTrack(
        std::move(path), 3,
        [](GameObject& g, const float* v) {
            g.transform().SetLocalEulerAngles({v[0], v[1], v[2]});
        },
        Vector3Keys(keys), interpolation);
}

AnimationClip& AnimationClip::MaterialColor(std::string path, std::string property,
                                            const std::vector<Keyframe<Color>>& keys, KeyInterpolation interpolation) {
    std::vector<Key> k;
    k.reserve(keys.size());
    for (const auto& e : keys) k.push_back({e.time, {e.value.r, e.value.g, e.value.b, e.value.a}});
    return AddTrack(
        std::move(path), 4,
        [prop = std::move(property)](GameObject& g, const float* v) {
            // The setter owns its copy of the property name, since it is called long after this
            // function returned. A target without a mesh renderer is left alone.
            if (auto* r = g.GetComponent<MeshRenderer>()) r->material().SetColor(prop, Color{v[0], v[1], v[2], v[3]});
        },
        std::move(k), interpolation);
}

// The time is clamped into the clip: an event at 5 s in a clip of 2 s lands at 2 s. Inserting at
// the upper bound keeps the list sorted and lets events with the same time fire in the order they
// were added.
AnimationClip& AnimationClip::Event(float time, std::string operation) {
    const float at = std::clamp(time, 0.0f, length_);
    auto it =
        std::upper_bound(events_.begin(), events_.end(), at, [](float t, const EventKey& e) { return t < e.time; });
    events_.insert(it, EventKey{at, std::move(operation)});
    return *this;
}

// Takes a time in clip seconds that the caller has already wrapped or clamped. Paths are looked up
// on each call, so children may come and go between calls; a track whose target is not found is
// skipped and the others still apply.
void AnimationClip::Sample(GameObject& root, float time) const {
    for (const Track& tr : tracks_) {
        GameObject* target = &root;
        if (!tr.path.empty()) {
            Transform* t = root.transform().Find(tr.path);
            if (!t) continue;
            target = &t->gameObject();
        }
        const std::vector<Key>& k = tr.keys;
        float v[4];
        // Outside the keys the nearest end value holds. This also guarantees the last branch a
        // time strictly between the first and last key, so its search always ends inside the list.
        if (time <= k.front().time || k.size() == 1) {
            std::copy(k.front().v, k.front().v + 4, v);
        } else if (time >= k.back().time) {
            std::copy(k.back().v, k.back().v + 4, v);
        } else {
            std::size_t i = 1;
            while (k[i].time < time) ++i;
            const Key& a = k[i - 1];
            const Key& b = k[i];
            // With keys of 10 at 1 s and 20 at 3 s, time 1.5 gives f = 0.25. Linear yields 12.5,
            // Smooth turns f into 0.15625 and yields 11.5625, and Step holds 10.
            float f = b.time > a.time ? (time - a.time) / (b.time - a.time) : 1.0f;
            if (tr.interpolation == KeyInterpolation::Step) f = 0;
            if (tr.interpolation == KeyInterpolation::Smooth) f = f * f * (3 - 2 * f);
            for (int c = 0; c < 4; ++c) v[c] = a.v[c] + (b.v[c] - a.v[c]) * f;
        }
        tr.set(*target, v);
    }
}

// ---------------------------------------------------------------------------------------------
// Controllers

AnimatorController::AnimatorController(std::string name) : name_(std::move(name)) {
    // Layer 0 exists from the start, so a controller with a single layer never needs AddLayer.
    layers_.push_back({"Base", {}, {}});
}

int AnimatorController::AddLayer(std::string name) {
    layers_.push_back({std::move(name), {}, {}});
    return layerCount() - 1;
}

// The first state added to a layer is the one its animators start in, because ResetToDefaults
// picks index 0. States must be added before the transitions that name them.
AnimatorController& AnimatorController::AddState(std::string name, AnimationClipPtr clip, float speed, int layer) {
    if (layer < 0 || layer >= layerCount()) {
        Log::Error("Animator controller \"" + name_ + "\": no layer for state \"" + name + "\"");
        return *this;
    }
    // Hashed before the name is moved into the new state.
    const int hash = Animator::StringToHash(name);
    layers_[static_cast<std::size_t>(layer)].states.push_back({std::move(name), hash, std::move(clip), speed});
    return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string name) {
    const int hash = Animator::StringToHash(name);
    // Adding a known trigger again changes nothing, so its index, which transitions store, stays
    // valid.
    if (FindTrigger(hash) < 0) triggers_.push_back({std::move(name), hash});
    return *this;
}

// An empty source name means any state and is stored as -1. A negative exit time means none. When
// both a trigger and an exit time are given, TakeTransition requires both. A rejected transition
// is not added.
AnimatorController& AnimatorController::AddTransition(std::string_view from, std::string_view to,
                                                      std::string_view trigger, float exitTime, int layer,
                                                      bool canTransitionToSelf) {
    if (layer < 0 || layer >= layerCount()) return *this;
    const int f = from.empty() ? -1 : FindState(layer, Animator::StringToHash(from));
    const int t = FindState(layer, Animator::StringToHash(to));
    if ((!from.empty() && f < 0) || t < 0) {
        Log::Error("Animator controller \"" + name_ + "\": transition between unknown states \"" + std::string(from) +
                   "\" and \"" + std::string(to) + "\"");
        return *this;
    }
    int trig = -1;
    if (!trigger.empty()) {
        // Declares the trigger if it is new, so callers need no separate AddTrigger.
        AddTrigger(std::string(trigger));
        trig = FindTrigger(Animator::StringToHash(trigger));
    }
    if (trig < 0 && exitTime < 0) {
        Log::Error("Animator controller \"" + name_ + "\": a transition needs a trigger or an exit time");
        return *this;
    }
    layers_[static_cast<std::size_t>(layer)].transitions.push_back({f, t, trig, exitTime, canTransitionToSelf});
    return *this;
}

// Gives -1 both for a layer out of range and for an unknown hash. If two states of a layer share a
// name, the first one added is found.
int AnimatorController::FindState(int layer, int hash) const {
    if (layer < 0 || layer >= layerCount()) return -1;
    const auto& states = layers_[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].hash == hash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindTrigger(int hash) const {
    for (std::size_t i = 0; i < triggers_.size(); ++i)
        if (triggers_[i].second == hash) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The Animator

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : name) {
        // The cast to an unsigned byte gives characters above 127 the same hash whether plain char
        // is signed or not.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    // The value may come out negative, so hashes are only good for comparing for equality.
    return static_cast<int>(h);
}

bool AnimatorStateInfo::IsName(std::string_view name) const { return shortNameHash == Animator::StringToHash(name); }

// Sizes the animator's own layer and trigger arrays to the controller, so all layers and triggers
// must have been added to the controller by now. A null controller leaves both arrays empty. No
// pose is written here; the next Advance does that.
void Animator::SetController(AnimatorControllerPtr controller) {
    controller_ = std::move(controller);
    layers_.assign(controller_ ? static_cast<std::size_t>(controller_->layerCount()) : 0, LayerState{});
    triggers_.assign(controller_ ? controller_->triggerCount() : 0, 0);
    playedWhileDisabled_ = false;
    ResetToDefaults();
}

void Animator::ResetToDefaults() {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        LayerState& l = layers_[i];
        l.state = controller_->layer(static_cast<int>(i)).states.empty() ? -1 : 0;
        l.time = 0;
        // Lets the first step of the state also fire an event placed exactly at its start time.
        l.includeStart = true;
    }
    std::fill(triggers_.begin(), triggers_.end(), 0);
    // The serial changes whenever a state is started or reset. FireEvents compares it to notice
    // that a handler did so in the middle of a step.
    ++serial_;
}

// Enabling restarts the default states, unless Play was called while the animator was disabled;
// then the chosen state is kept. The pose is written at once, so the object does not show its old
// pose until the next Advance.
void Animator::OnEnabled() {
    InternalsOf(world()).System<AnimationSystem>().Add(this);
    enabledNow_ = true;
    if (!controller_) return;
    if (!playedWhileDisabled_) ResetToDefaults();
    playedWhileDisabled_ = false;
    for (int i = 0; i < layerCount(); ++i) SamplePose(i);
}

void Animator::OnDisabled() {
    InternalsOf(world()).System<AnimationSystem>().Remove(this);
    enabledNow_ = false;
}

// Checks and reports problems, then hands over to the overload taking a hash, which ignores
// unknown states silently. A negative layer searches all layers.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!controller_) {
        world().LogContentError("Animator on \"" + gameObject().name() + "\" has no controller to play \"" +
                                std::string(stateName) + "\"");
        return;
    }
    const int hash = StringToHash(stateName);
    bool found = false;
    for (int i = 0; i < layerCount(); ++i)
        if ((layer < 0 || layer == i) && controller_->FindState(i, hash) >= 0) found = true;
    if (!found) {
        world().LogContentError("Animator on \"" + gameObject().name() + "\": no state \"" + std::string(stateName) +
                                "\"");
        return;
    }
    Play(hash, layer, normalizedTime);
}

// Starts the state in each selected layer that has it; layers without it carry on with what they
// were playing.
void Animator::Play(int stateHash, int layer, float normalizedTime) {
    if (!controller_) return;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer >= 0 && layer != i) continue;
        const int s = controller_->FindState(i, stateHash);
        if (s >= 0) Enter(i, s, normalizedTime);
    }
}

void Animator::Enter(int layer, int state, float normalizedTime) {
    LayerState& l = layers_[static_cast<std::size_t>(layer)];
    const auto& st = controller_->layer(layer).states[static_cast<std::size_t>(state)];
    const float len = st.clip ? st.clip->length() : 0.0f;
    l.state = state;
    // The start is a fraction of the clip's length: 0.5 in a clip of 2 s starts at 1 s. Negative
    // values start at 0, and so does a state without a clip.
    l.time = std::max(0.0, static_cast<double>(normalizedTime) * len);
    l.includeStart = true;
    ++serial_;
    // While disabled nothing is written to the objects; the flag tells OnEnabled to keep this
    // state and sample it then.
    if (enabledNow_)
        SamplePose(layer);
    else
        playedWhileDisabled_ = true;
}

// A trigger stays set until a transition uses it or ResetTrigger clears it. Unknown hashes are
// ignored.
void Animator::SetTrigger(int hash) {
    const int i = controller_ ? controller_->FindTrigger(hash) : -1;
    if (i >= 0) triggers_[static_cast<std::size_t>(i)] = 1;
}

void Animator::ResetTrigger(int hash) {
    const int i = controller_ ? controller_->FindTrigger(hash) : -1;
    if (i >= 0) triggers_[static_cast<std::size_t>(i)] = 0;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const int i = controller_ ? controller_->FindTrigger(StringToHash(name)) : -1;
    return i >= 0 && triggers_[static_cast<std::size_t>(i)] != 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!controller_ || layer < 0 || layer >= layerCount()) return info;
    const LayerState& l = layers_[static_cast<std::size_t>(layer)];
    if (l.state < 0) return info;
    const auto& st = controller_->layer(layer).states[static_cast<std::size_t>(l.state)];
    info.shortNameHash = st.hash;
    info.length = st.clip ? st.clip->length() : 0.0f;
    info.speed = st.speed;
    info.loop = st.clip && st.clip->loop();
    // Not wrapped for looping clips: 5 s into a clip of 2 s reads 2.5, halfway through the third
    // pass. A state without any length reads 1, so it counts as finished and exit times up to 1
    // are met at once.
    info.normalizedTime = info.length > 0 ? static_cast<float>(l.time / info.length) : 1.0f;
    return info;
}

// The view points into the controller's state, so copy it if it must outlive the controller. It is
// empty when nothing plays.
std::string_view Animator::currentStateName(int layer) const {
    if (!controller_ || layer < 0 || layer >= layerCount()) return {};
    const LayerState& l = layers_[static_cast<std::size_t>(layer)];
    if (l.state < 0) return {};
    return controller_->layer(layer).states[static_cast<std::size_t>(l.state)].name;
}

// Writes the layer's current pose and returns whether a clip was applied, which Advance uses to
// decide about the notification.
bool Animator::SamplePose(int layer) const {
    const LayerState& l = layers_[static_cast<std::size_t>(layer)];
    if (l.state < 0) return false;
    const auto& st = controller_->layer(layer).states[static_cast<std::size_t>(l.state)];
    if (!st.clip) return false;
    const double len = st.clip->length();
    double t = l.time;
    // The layer's time runs on unwrapped and is only folded here: 5 s in a clip of 2 s samples at
    // 1 s when it loops and holds at 2 s when it does not.
    if (len <= 0)
        t = 0;
    else if (st.clip->loop())
        t = std::fmod(t, len);
    else
        t = std::min(t, len);
    st.clip->Sample(gameObject(), static_cast<float>(t));
    return true;
}

// Returns false as soon as a handler has started or reset a state, and the remaining events of the
// old state are then dropped. The layer must have a current state.
bool Animator::FireEvents(int layer, double from, double to, uint32_t serial) {
    const LayerState& l = layers_[static_cast<std::size_t>(layer)];
    const auto& st = controller_->layer(layer).states[static_cast<std::size_t>(l.state)];
    if (!st.clip || st.clip->events().empty()) return true;
    const auto& events = st.clip->events();
    const double len = st.clip->length();
    const bool includeStart = l.includeStart;
    // An event fires in the step whose window (from, to] holds its time; the first step after a
    // state starts also takes an event at its very start time.
    auto due = [&](double at) {
        // With an event at 1.0, the step from 0.9 to 1.0 fires it, and the next step, starting at
        // 1.0, does not fire it again. Applying the same slack at both ends keeps an event near
        // the border from firing twice.
        return (at > from + kTimeSlack || (includeStart && at >= from - kTimeSlack)) && at <= to + kTimeSlack;
    };
    auto fire = [&](const AnimationClip::EventKey& e) {
        bool handled = false;
        GameObject& go = gameObject();
        // Every component that accepts the event receives it. The loop goes by index and checks
        // each entry, since a handler may add or destroy components.
        for (std::size_t i = 0; i < go.componentCount(); ++i) {
            Component* c = go.componentAt(i);
            if (c && c->alive() && Lifecycle::SendAnimationEvent(*c, e.operation)) handled = true;
        }
        if (!handled)
            world().LogContentError("Animation event \"" + e.operation + "\" of \"" + st.clip->name() +
                                    "\" has no receiver on \"" + go.name() + "\"");
        return serial_ == serial;
    };
    if (st.clip->loop() && len > 0) {
        // Finds the passes the step touches. In a loop of 2 s, a step from 3.5 to 4.5 covers
        // passes 1 and 2; an event at 0.1 falls at 2.1 and 4.1, and only the second is due.
        double first = std::floor((from - kTimeSlack) / len);
        const double last = std::floor((to + kTimeSlack) / len);
        // After a very long step only the latest passes are walked, which bounds the work in one
        // frame.
        first = std::max(first, last - kMaxPassesPerStep);
        for (double pass = std::max(0.0, first); pass <= last; ++pass)
            for (const auto& e : events)
                if (due(pass * len + e.time) && !fire(e)) return false;
        return true;
    }
    for (const auto& e : events)
        if (due(e.time) && !fire(e)) return false;
    return true;
}

// Takes at most one transition per call. Triggers are shared by all layers and cleared by the
// transition that uses them, so a lower layer can use one up before a higher layer looks.
void Animator::TakeTransition(int layer) {
    LayerState& l = layers_[static_cast<std::size_t>(layer)];
    const auto& lay = controller_->layer(layer);
    const float nt = GetCurrentAnimatorStateInfo(layer).normalizedTime;
    // Transitions from any state come first, then the current state's own, each in the order added.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& tr : lay.transitions) {
            if (pass == 0 ? tr.from != -1 : tr.from != l.state) continue;
            // Keeps an any-state transition from restarting the state that is already playing,
            // unless it was added with that permission.
            if (tr.from == -1 && tr.to == l.state && !tr.canTransitionToSelf) continue;
            if (tr.trigger >= 0 && !triggers_[static_cast<std::size_t>(tr.trigger)]) continue;
            // An exit time of 0.9 in a clip of 2 s is met from 1.8 s on. As the normalized time
            // keeps growing in a loop, it stays met on later passes.
            if (tr.exitTime >= 0 && nt + kTimeSlack < tr.exitTime) continue;
            if (tr.trigger >= 0) triggers_[static_cast<std::size_t>(tr.trigger)] = 0;
            // The new state begins at 0; time past the exit point is not carried over.
            Enter(layer, tr.to, 0);
            return;
        }
}

// For each layer the order is: move the time, write the pose, fire the events, then look for a
// transition. Handlers therefore see the pose of this frame. Layers are sampled in rising order,
// so where two write the same property the later one wins.
void Animator::Advance(float dt) {
    if (!controller_) return;
    const AnimatorController* ctl = controller_.get();
    bool wrote = false;
    for (int i = 0; i < layerCount(); ++i) {
        LayerState& l = layers_[static_cast<std::size_t>(i)];
        if (l.state < 0) continue;
        const auto& st = ctl->layer(i).states[static_cast<std::size_t>(l.state)];
        const double step = static_cast<double>(dt) * speed_ * st.speed;
        const double from = l.time;
        // Negative speed plays backwards and stops at the start. Such steps fire no events, as the
        // check below requires a step of at least 0.
        const double to = std::max(0.0, from + step);
        l.time = to;
        const uint32_t serial = serial_;
        wrote = SamplePose(i) || wrote;
        if (step >= 0 && !FireEvents(i, from, to, serial)) {
            if (controller_.get() != ctl) return;  // a handler gave the animator another controller
            continue;                              // a handler started another state
        }
        if (controller_.get() != ctl) return;
        // Reached only if no handler switched the state. When one did, the flag set by Enter must
        // survive, so that the new state's first step can fire its start event.
        l.includeStart = false;
        TakeTransition(i);
    }
    // Raised once, after all layers have written, so listeners see the final pose of this
    // animator.
    if (wrote && propertiesApplied_.HasListeners()) propertiesApplied_.Raise();
}

}  // namespace sb
