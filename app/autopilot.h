// A built-in pilot that plays like a good (not perfect) player: it taps at the track's corners
// within a reaction window, now and then misjudges one, and starts the next run after a loss.
#pragma once

#include <cstdint>

#include "platform/engine.h"

class GameManager;

namespace sb {

class Autopilot {
public:
    struct Settings {
        float window = 0.3f;           // taps land within this distance of the corner cube's centre
        float mistakeChance = 0.015f;  // per corner: tap far too early or too late
        int menuFrames = 30;           // frames to wait on the menu view before starting
        int lostFrames = 45;           // frames to wait after a lost run before preparing the next
    };

    Autopilot(World& world, uint64_t seed);
    Autopilot(World& world, uint64_t seed, Settings settings);
    // Feeds this frame's tap, if any; call after the input was cleared and before the frame runs.
    void BeforeFrame();
    long taps() const { return taps_; }

    // Where the character should turn next: the centre of the corner cube ahead of it in its lane,
    // or false when the track ahead runs straight on (or steps down straight on).
    static bool NextCorner(const GameManager& gm, Vector3& corner);

private:
    void Tap();
    bool ShouldTurn(const GameManager& gm);

    World& world_;
    Random random_;
    Settings settings_;
    int waited_ = 0;
    int lastState_ = -1;
    long taps_ = 0;
    // The corner being approached and the distance before its centre at which to tap.
    Vector3 corner_;
    bool haveCorner_ = false;
    float tapAt_ = 0;
};

}  // namespace sb
