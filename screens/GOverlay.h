// An independent panel beside the screens (score display, tap hint) that screens show and hide by
// name through the screen manager. Visible exactly while its canvas is enabled.
#pragma once

#include <string_view>

#include "platform/engine.h"

namespace sb {
class Animator;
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

    static constexpr const char* s_IdleStateHash = "Idle";
    static constexpr const char* s_ShowStateHash = "Show";
    static constexpr const char* s_HideStateHash = "Hide";

protected:
    void OnCreated() override;
    bool OnAnimationEvent(std::string_view operation) override;
    void PlayState(std::string_view state);
    void SetCanvasEnabled(bool on);

    sb::Animator* m_Animator = nullptr;
    sb::Canvas* m_Canvas = nullptr;
};
