// The count-down after a pause: its animation runs in real time while the game is still frozen and
// ends by going back to the game.
// Names fixed by the game's design (keep them letter for letter): Resume, GState, Enter, OnCountDownComplete.
#pragma once

#include "screens/GState.h"

class Resume : public GState {
public:
    void Enter(const char* stateName, bool animated) override;
    // Called by the event at the end of the count-down animation.
    void OnCountDownComplete();

    static inline const int s_CountDownStateHash = sb::Animator::StringToHash("CountDown");

protected:
    bool OnAnimationEvent(std::string_view operation) override;
};
