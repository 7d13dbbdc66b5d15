// Animation controllers: clips that key properties over time and fire events, controllers that hold
// them as named states with triggers and transitions, and the Animator component that plays them.
//
// A clip is a list of tracks and events. A track drives one property of the animator's object or
// of a child found by path ("Panel/Title", empty for the object itself) through keyframes,
// interpolated linearly (or held, or smoothed) between keys and held before the first and after
// the last. Built-in tracks drive the local position, scale and euler angles and a colour property
// of the mesh renderer's material; a setter track drives anything else through a function of the
// target object and the value (a canvas group's alpha, a graphic's colour, an anchored position).
// An event at a time calls OnAnimationEvent(operation) on every live component of the animator's
// object; it fires once each time playback passes its time.
//
// A controller holds layers of named states; each state plays one clip at a speed. The first state
// added to a layer is its default state. Transitions go from a state (or from any state) to another
// when their trigger is set (the transition consumes it) and, if they have an exit time, once the
// state's normalised time has reached it. A transition switches at once (no blending) and the new
// state starts from its beginning. Clips and controllers are shared assets; build them once.
//
// The Animator advances in the update phase of the frame (after OnFrame, before tweens), by the
// scaled frame time or, in UnscaledTime mode, by the real frame time (it runs while the time scale
// is 0), times its speed and the state's speed. It then applies the pose, fires the events passed
// over in order, and takes a transition if one is due. Play applies the pose of the new state at
// once (so nothing shows the old pose for a frame); its events fire from the next update on,
// including an event at the very time it started from. Enabling the animator (activating its
// object) starts its layers over in their default states, unless Play was called while disabled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/core.h"

namespace sb {

class AnimationSystem;

// How values between two keys are found.
enum class KeyInterpolation : uint8_t { Linear, Step, Smooth };

template <class T>
struct Keyframe {
    float time;
    T value;
};

class AnimationClip {
public:
    // Up to four numbers of a keyed value, and the setter form that the tracks use.
    using Setter = InplaceFunction<void(GameObject& target, const float* value), 48>;

    AnimationClip(std::string name, float length, bool loop = false);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    bool loop() const { return loop_; }

    AnimationClip& LocalPosition(std::string path, const std::vector<Keyframe<Vector3>>& keys,
                                 KeyInterpolation interpolation = KeyInterpolation::Linear);
    AnimationClip& LocalScale(std::string path, const std::vector<Keyframe<Vector3>>& keys,
                              KeyInterpolation interpolation = KeyInterpolation::Linear);
    AnimationClip& LocalEuler(std::string path, const std::vector<Keyframe<Vector3>>& keys,
                              KeyInterpolation interpolation = KeyInterpolation::Linear);
    // A colour property ("_Color", "_TintColor") of the material of the target's mesh renderer.
    AnimationClip& MaterialColor(std::string path, std::string property, const std::vector<Keyframe<Color>>& keys,
                                 KeyInterpolation interpolation = KeyInterpolation::Linear);
    // Setter tracks: `set(target, value)` with the target object found by path.
    template <class F>
    AnimationClip& Float(const std::string& path, F&& set, const std::vector<Keyframe<float>>& keys,
                         KeyInterpolation interpolation = KeyInterpolation::Linear) {
        std::vector<Key> k;
        k.reserve(keys.size());
        for (const auto& e : keys) k.push_back({e.time, {e.value, 0, 0, 0}});
        return AddTrack(
            path, 1, [f = std::forward<F>(set)](GameObject& g, const float* v) { f(g, v[0]); }, std::move(k),
            interpolation);
    }
    template <class F>
    AnimationClip& Vector2Track(const std::string& path, F&& set, const std::vector<Keyframe<Vector2>>& keys,
                                KeyInterpolation interpolation = KeyInterpolation::Linear) {
        std::vector<Key> k;
        k.reserve(keys.size());
        for (const auto& e : keys) k.push_back({e.time, {e.value.x, e.value.y, 0, 0}});
        return AddTrack(
            path, 2,
            [f = std::forward<F>(set)](GameObject& g, const float* v) {
                f(g, Vector2{v[0], v[1]});
            },
            std::move(k), interpolation);
    }
    template <class F>
    AnimationClip& ColorTrack(const std::string& path, F&& set, const std::vector<Keyframe<Color>>& keys,
                              KeyInterpolation interpolation = KeyInterpolation::Linear) {
        std::vector<Key> k;
        k.reserve(keys.size());
        for (const auto& e : keys) k.push_back({e.time, {e.value.r, e.value.g, e.value.b, e.value.a}});
        return AddTrack(
            path, 4,
            [f = std::forward<F>(set)](GameObject& g, const float* v) {
                f(g, Color{v[0], v[1], v[2], v[3]});
            },
            std::move(k), interpolation);
    }
    // Calls OnAnimationEvent(operation) on the components of the animator's object at `time`.
    AnimationClip& Event(float time, std::string operation);

    // Applies the clip's pose at `time` seconds (already wrapped or clamped) below `root`.
    void Sample(GameObject& root, float time) const;

    struct EventKey {
        float time;
        std::string operation;
    };
    const std::vector<EventKey>& events() const { return events_; }

private:
    struct Key {
        float time;
        float v[4];
    };
    struct Track {
        std::string path;
        int components;
        KeyInterpolation interpolation;
        Setter set;
        std::vector<Key> keys;
    };
    AnimationClip& AddTrack(std::string path, int components, Setter set, std::vector<Key> keys,
                            KeyInterpolation interpolation);
    static std::vector<Key> Vector3Keys(const std::vector<Keyframe<Vector3>>& keys);

    std::string name_;
    float length_;
    bool loop_;
    std::vector<Track> tracks_;
    std::vector<EventKey> events_;  // by time
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

class AnimatorController {
public:
    struct State {
        std::string name;
        int hash;
        AnimationClipPtr clip;  // none: a state that holds no pose (length 0)
        float speed;
    };
    struct Transition {
        int from;  // state index in the layer, or -1 for any state
        int to;
        int trigger;     // parameter index, or -1 for none
        float exitTime;  // normalised time from which it may fire; negative for none
        bool canTransitionToSelf;
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        std::vector<Transition> transitions;
    };

    explicit AnimatorController(std::string name = "Controller");

    const std::string& name() const { return name_; }
    // Layer 0 exists from the start; returns the new layer's index.
    int AddLayer(std::string name);
    AnimatorController& AddState(std::string name, AnimationClipPtr clip, float speed = 1, int layer = 0);
    AnimatorController& AddTrigger(std::string name);
    // `from` empty: from any state. A trigger that is not yet a parameter becomes one; an empty
    // trigger means the exit time alone decides. Unknown states are logged and ignored.
    AnimatorController& AddTransition(std::string_view from, std::string_view to, std::string_view trigger,
                                      float exitTime = -1, int layer = 0, bool canTransitionToSelf = false);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    const Layer& layer(int i) const { return layers_[static_cast<std::size_t>(i)]; }
    int FindState(int layer, int hash) const;  // -1 when absent
    int FindTrigger(int hash) const;           // -1 when absent
    std::size_t triggerCount() const { return triggers_.size(); }

private:
    std::string name_;
    std::vector<Layer> layers_;
    std::vector<std::pair<std::string, int>> triggers_;  // name, hash
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

enum class AnimatorUpdateMode : uint8_t { Normal, UnscaledTime };

struct AnimatorStateInfo {
    int shortNameHash = 0;
    float normalizedTime = 0;  // grows past 1: the whole part counts finished passes
    float length = 0;          // of the clip, in seconds
    float speed = 1;
    bool loop = false;
    bool IsName(std::string_view name) const;
};

class Animator final : public Component {
public:
    // The id of a state or parameter name (the same for every controller).
    static int StringToHash(std::string_view name);

    void SetController(AnimatorControllerPtr controller);
    const AnimatorController* controller() const { return controller_.get(); }
    bool hasController() const { return controller_ != nullptr; }

    // Starts the state from `normalizedTime` of its clip; layer -1: on every layer that has a
    // state of that name. An unknown name is logged and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(int stateHash, int layer = -1, float normalizedTime = 0);

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int hash);
    bool IsTriggerSet(std::string_view name) const;

    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode mode) { updateMode_ = mode; }

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // Name of the current state of the layer; empty without a controller.
    std::string_view currentStateName(int layer = 0) const;
    float normalizedTime(int layer = 0) const { return GetCurrentAnimatorStateInfo(layer).normalizedTime; }
    int layerCount() const { return static_cast<int>(layers_.size()); }

    // Raised after each update in which the animator wrote a pose to its objects' properties, for
    // components that must show their own state again over what the animation wrote.
    Event<>& propertiesApplied() { return propertiesApplied_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class AnimationSystem;
    struct LayerState {
        int state = -1;
        double time = 0;           // seconds into the state, unwrapped
        bool includeStart = true;  // an event exactly at `time` is still due
    };
    void Advance(float dt);  // the update phase
    void Enter(int layer, int state, float normalizedTime);
    bool SamplePose(int layer) const;                                     // false when the state has no clip
    bool FireEvents(int layer, double from, double to, uint32_t serial);  // false once the state changed
    void TakeTransition(int layer);
    void ResetToDefaults();

    AnimatorControllerPtr controller_;
    std::vector<LayerState> layers_;
    std::vector<uint8_t> triggers_;
    float speed_ = 1;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
    bool playedWhileDisabled_ = false;
    bool enabledNow_ = false;  // between OnEnabled and OnDisabled
    Event<> propertiesApplied_;
    uint32_t serial_ = 0;  // counts state changes, so events notice a change made by a handler
};

}  // namespace sb
