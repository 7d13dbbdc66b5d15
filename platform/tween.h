// The tweening library. Skeleton: the tween service fills this in.
#pragma once

#include "platform/engine/core.h"

namespace sb {

class TweenEngine {
public:
    explicit TweenEngine(World& world);
    ~TweenEngine();
    // Engine side: advances every running tween by the frame's scaled and unscaled time.
    void Update(float scaledDelta, float unscaledDelta);

private:
    World& world_;
};

}  // namespace sb
