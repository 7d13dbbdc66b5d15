// The screen stays on during a run and only then: not on the menu, not while paused, not after
// the run is lost.
#include <gtest/gtest.h>

#include "road_fixture.h"

namespace {

using roadtest::RoadWorld;

TEST_F(RoadWorld, TheScreenStaysOnWhileTheRunGoesOnAndNotWhilePausedOrAfterIt) {
    ads.fill = false;  // no continue offer: a lost run goes to the end screen
    Start();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(world->app().keepAwake()) << "menu";
    Tap();
    ASSERT_TRUE(UntilScreen("Game"));
    Frame();
    EXPECT_TRUE(world->app().keepAwake()) << "run";
    Back();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Popup(), "Pause");
    EXPECT_FALSE(world->app().keepAwake()) << "paused";
    Back();  // the count-down, then the run again
    ASSERT_TRUE(Until([this] { return Current() == "Game" && world->time().timeScale > 0; }, 600));
    Frame();
    EXPECT_TRUE(world->app().keepAwake()) << "resumed";
    ASSERT_TRUE(UntilScreen("End"));
    EXPECT_FALSE(world->app().keepAwake()) << "lost";
}

}  // namespace
