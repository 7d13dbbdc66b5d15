// A screen's play area: an invisible full-screen graphic on a canvas of its own, below every
// screen, that belongs to one screen and is active while that screen is. A press that no button
// or panel of any screen takes lands on the touch area on top (the one of the screen entered
// last, as the screen manager keeps their orders with the screens'), and a key tap (Space, Enter,
// gamepad A) that no selected object takes goes to the touch area activated last. Either calls
// `m_OnTap`, unless a popup is open (its shield takes the presses; key taps stop here).
#pragma once

#include "platform/engine.h"
#include "platform/function.h"

namespace sb {
class Canvas;
}  // namespace sb
class GStateManager;

class GTouchArea : public sb::Component {
public:
    // The order of the touch areas' canvases below a screen at order 0.
    static constexpr int kSortOrder = -1000;

    // Scene settings.
    GStateManager* m_Manager = nullptr;  // whose open popup stops the taps
    sb::Canvas* m_Canvas = nullptr;      // the touch area's own canvas (overriding its sorting)
    sb::InplaceFunction<void()> m_OnTap;

    // A press or a key tap on the touch area.
    void Tap();
    // Keeps the touch area's canvas in the order of its screen's canvas.
    void FollowScreenOrder(int screenOrder);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};
