// A built-in pilot that plays like a good (not perfect) player over the whole road: it taps the menu's
// play area, taps at the track's corners within a reaction window and now and then misjudges one,
// takes or declines the continue offer as its seed decides, taps to start again after a continue,
// returns from the end screen to the menu, dismisses the rate prompt and closes the ads it is shown.
#pragma once

#include <cstdint>

#include "platform/engine.h"

class GameManager;
class GStateManager;

namespace sb {

class Autopilot {
public:
    struct Settings {
        float window = 0.3f;           // taps land within this distance of the corner cube's centre
        float mistakeChance = 0.015f;  // per corner: tap far too early or too late
        int menuFrames = 30;           // frames to wait on the menu, or after a continue, before tapping
        int offerFrames = 40;          // frames to look at the continue offer before choosing
        float continueChance = 0.5f;   // chance of taking the continue offer
        int endFrames = 45;            // frames to look at the end screen before going to the menu
        int popupFrames = 20;          // frames before dismissing the rate prompt or a closable interstitial
        int videoFrames = 360;         // frames a rewarded video is watched before closing it (past its end)
    };

    Autopilot(World& world, uint64_t seed);
    Autopilot(World& world, uint64_t seed, Settings settings);
    // Feeds this frame's tap, if any; call after the input was cleared and before the frame runs.
    void BeforeFrame();
    long taps() const { return taps_; }

    // Where the character should turn next: the centre of the corner cube ahead of it in its lane,
    // or false when the track ahead runs straight on (or steps down straight on).
    static bool NextCorner(const GameManager& gm, Vector3& corner);

    // Continue offers taken and declined so far.
    int offersTaken() const { return taken_; }
    int offersDeclined() const { return declined_; }

private:
    void Tap();
    // A press and release at the centre of the named UI object; false when none is shown.
    bool Click(const char* name);
    bool ShouldTurn(const GameManager& gm);
    void OnScreen(const GameManager& gm, const GStateManager& screens);

    World& world_;
    Random random_;
    Settings settings_;
    int waited_ = 0;
    int lastState_ = -1;
    const void* lastScreen_ = nullptr;
    const void* lastPopup_ = nullptr;
    bool chose_ = false;  // the continue offer on show was answered
    int taken_ = 0, declined_ = 0;
    int adWaited_ = 0;
    GStateManager* screens_ = nullptr;
    long taps_ = 0;
    // The corner being approached and the distance before its centre at which to tap.
    Vector3 corner_;
    bool haveCorner_ = false;
    float tapAt_ = 0;
};

}  // namespace sb
