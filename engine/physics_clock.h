// The fixed-step clock of one world's physics.
// - Scaled frame time accumulates; each whole fixed step in it is one physics step, up to eight a
//   frame. Eight steps still behind, the backlog is dropped instead of spiralling.
// - alpha() is how far the frame lies between the last two physics states (0 to 1): bodies are
//   drawn and followed interpolated by it. At time scale 0 no step runs and it holds.
// Engine code only (engine/world_internals.h holds it).
#pragma once

#include <algorithm>

namespace sb {

class PhysicsClock {
public:
    // A frame of `deltaTime` scaled seconds begins.
    void Add(float deltaTime) {
        accumulator_ += deltaTime;
        steps_ = 0;
    }
    // True (and the step taken from the accumulator) while a step of `fixed` seconds is due.
    bool TakeStep(float fixed) {
        if (accumulator_ < fixed - 1e-7 || steps_ >= kMaxStepsPerFrame) return false;
        accumulator_ -= fixed;
        ++steps_;
        return true;
    }
    // The frame's steps are done: the backlog dropped if too far behind, alpha set.
    void Settle(float fixed) {
        if (steps_ == kMaxStepsPerFrame && accumulator_ > fixed) accumulator_ = 0;
        alpha_ = static_cast<float>(std::clamp(accumulator_ / fixed, 0.0, 1.0));
    }
    float alpha() const { return alpha_; }

private:
    static constexpr int kMaxStepsPerFrame = 8;
    double accumulator_ = 0;
    float alpha_ = 0;
    int steps_ = 0;
};

}  // namespace sb
