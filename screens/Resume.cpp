/*
 * Restarts the count-down animation on entry and loads Game when the animation's event arrives;
 * other events go on to the base class.
 */
#include "screens/Resume.h"

#include "screens/GStateManager.h"

void Resume::Enter(const char* stateName, bool animated) {
    GState::Enter(stateName, animated);
    PlayState(s_CountDownStateHash);
}

void Resume::OnCountDownComplete() {
    if (m_Manager) m_Manager->Load("Game");
}

bool Resume::OnAnimationEvent(std::string_view operation) {
    if (operation == "OnCountDownComplete") {
        OnCountDownComplete();
        return true;
    }
    return GState::OnAnimationEvent(operation);
}
