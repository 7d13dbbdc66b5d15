/*
 * Steps a new world once and expects a frame count of one.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

TEST(EngineSmoke, FrameCountAdvances) {
    sb::World w;
    w.Frame(1.0 / 60);
    EXPECT_EQ(w.time().frameCount, 1u);
}
