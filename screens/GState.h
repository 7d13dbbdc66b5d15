// Base of every screen: show and hide animations with a flag the screen manager waits on, and the
// music instruction applied whenever the screen is entered or gets the focus back from a popup.
//
// A `stateName` names the other screen of a move; nullptr is "none" (a popup's own Enter and Exit,
// and the Exit of a popup that a load closes), "" is the first entry of the game.
// Names fixed by the game's design (keep them letter for letter): name, GState, bgm, overrideBGM, color, manager,
// m_Manager, isAnimating, m_IsAnimating, Exit, stateName, Enter, Tick, OnKeyBack, OnExitFlash, OnEnterFlash, OnShow,
// OnHide, OnFocus, OnAnimationFinish, CheckBGM, PlayBGM, s_ShowStateHash, m_HideStateHash, m_Animator.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/animation.h"
#include "screens/GStateBGM.h"
#include "screens/GStateColor.h"
#include "screens/GStateOverrideBGM.h"

namespace sb {
class Canvas;
}  // namespace sb

class GStateManager;

class GState : public sb::Component {
public:
    GStateBGM bgm;
    std::vector<GStateOverrideBGM> overrideBGM;
    GStateColor color;

    // Set by the manager at start-up.
    void manager(GStateManager* m) { m_Manager = m; }
    bool isAnimating() const { return m_IsAnimating; }

    // Overrides of Enter and Exit call the base first, then add their own steps.
    virtual void Exit(const char* stateName, bool animated);
    virtual void Enter(const char* stateName, bool animated);
    virtual void Tick() {}
    virtual void OnKeyBack() {}
    virtual void OnExitFlash(const char* /*stateName*/) {}
    virtual void OnEnterFlash(const char* /*stateName*/) {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnFocus(const char* stateName, bool isFocus);
    // The last event of the show and hide animations calls it.
    virtual void OnAnimationFinish();

    void CheckBGM(const char* stateName);
    void PlayBGM(const GStateBGM& instruction);

    // The first canvas on the screen's object or its children, active or not.
    sb::Canvas* canvas() const;

    // True when `stateName` is a name (not none) equal to `name`.
    static bool Is(const char* stateName, std::string_view name) { return stateName && name == stateName; }

    // The animation states every screen has, computed once.
    static inline const int s_ShowStateHash = sb::Animator::StringToHash("Show");
    static inline const int m_HideStateHash = sb::Animator::StringToHash("Hide");

protected:
    // Takes the animation controller; screens that add their own creation steps call it first.
    void OnCreated() override;
    bool OnAnimationEvent(std::string_view operation) override;
    // Starts a state of the screen's animation controller from its beginning.
    void PlayState(int stateHash);

    GStateManager* m_Manager = nullptr;
    sb::Animator* m_Animator = nullptr;
    bool m_IsAnimating = false;
};
