// Audio as the game sees it. Skeleton: the audio service fills this in.
#pragma once

#include "platform/engine/core.h"

namespace sb {

class Audio {
public:
    explicit Audio(World& world);
    ~Audio();
    // Engine side: advances the playing sources by the frame's time.
    void Update(float unscaledDelta);

private:
    World& world_;
};

}  // namespace sb
