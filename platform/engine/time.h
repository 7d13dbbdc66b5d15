// The frame loop's clocks: scaled and real frame time, the time scale, the fixed step, the frame count.
#pragma once

#include <cstdint>

namespace sb {

struct Time {
    float deltaTime = 0;          // scaled; inside a physics step, the step's length
    float unscaledDeltaTime = 0;  // real frame time
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // real seconds since start (frame-sampled)
    double realtimeSinceStartup = 0;
    double fixedTime = 0;
    uint64_t fixedStepCount = 0;  // physics steps run since start
    uint64_t frameCount = 0;
    bool inPhysicsStep = false;
};

}  // namespace sb
