// An independent panel beside the screens (score display, tap hint) that screens show and hide by
// name through the screen manager. Visible exactly while its canvas is enabled.
// Names fixed by the game's design (keep them letter for letter): GOverlay, m_ShowByDefault, Show, Hide,
// OnHideComplete, m_Canvas, s_IdleStateHash, s_ShowStateHash, s_HideStateHash, m_Animator.
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "platform/engine/animation.h"

namespace sb {
class Canvas;
}  // namespace sb

class GOverlay : public sb::Component {
public:
    bool m_ShowByDefault = true;

    virtual void Show(bool animated);
    virtual void Hide(bool animated);
    // The last event of the hide animation calls it.
    void OnHideComplete();

    sb::Canvas* canvas() const { return m_Canvas; }

    // The animation states every overlay has, computed once.
    static inline const int s_IdleStateHash = sb::Animator::StringToHash("Idle");
    static inline const int s_ShowStateHash = sb::Animator::StringToHash("Show");
    static inline const int s_HideStateHash = sb::Animator::StringToHash("Hide");

protected:
    void OnCreated() override;
    bool OnAnimationEvent(std::string_view operation) override;
    void PlayState(int stateHash);
    void SetCanvasEnabled(bool on);

    sb::Animator* m_Animator = nullptr;
    sb::Canvas* m_Canvas = nullptr;
};
