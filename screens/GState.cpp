/*
 * Plays a screen's show and hide animations and applies its music instruction. An animated Enter
 * or Exit raises m_IsAnimating, the OnAnimationFinish event lowers it, and the manager's routines
 * wait on it in between. Music is chosen on Enter and when the focus returns.
 */
#include "screens/GState.h"

#include "platform/trace.h"
#include "platform/ui.h"
#include "services/GAudioManager.h"

void GState::OnCreated() { m_Animator = GetComponent<sb::Animator>(); }

void GState::Exit(const char* /*stateName*/, bool animated) {
    if (!animated) return;
    // Raised within the call because the manager tests the flag soon after Exit returns and would
    // otherwise not wait for the animation.
    m_IsAnimating = true;
    PlayState(m_HideStateHash);
}

void GState::Enter(const char* stateName, bool animated) {
    if (animated) {
        m_IsAnimating = true;
        PlayState(s_ShowStateHash);
    }
    CheckBGM(stateName);
}

void GState::OnFocus(const char* stateName, bool isFocus) {
    if (isFocus) CheckBGM(stateName);
}

void GState::OnAnimationFinish() { m_IsAnimating = false; }

bool GState::OnAnimationEvent(std::string_view operation) {
    if (operation == "OnAnimationFinish") {
        OnAnimationFinish();
        return true;
    }
    return false;
}

void GState::CheckBGM(const char* stateName) {
    // The first matching entry wins, so list order matters. A null stateName matches no entry and
    // falls through to bgm.
    for (const GStateOverrideBGM& o : overrideBGM)
        if (Is(stateName, o.state)) {
            PlayBGM(o.bgm);
            return;
        }
    PlayBGM(bgm);
}

void GState::PlayBGM(const GStateBGM& instruction) {
    if (sb::Tracing()) {
        static const char* const kNames[] = {"pause", "stop", "resume", "nothing", "new"};
        const int t = static_cast<int>(instruction.musicType);
        // The range test keeps an unknown type from reading past the name table; a value of 7 is
        // traced as "?".
        sb::Trace("music", {{"screen", gameObject().name()},
                            {"instruction", t >= 0 && t < 5 ? kNames[t] : "?"},
                            {"index", static_cast<int>(instruction.musicIndex)}});
    }
    if (instruction.musicType == eGStateBGMType::Nothing) return;
    GAudioManager* audio = GAudioManager::instance();
    if (!audio) return;
    switch (instruction.musicType) {
        case eGStateBGMType::Pause:
            audio->Pause();
            break;
        case eGStateBGMType::Stop:
            audio->Stop();
            break;
        case eGStateBGMType::Resume:
            audio->Resume();
            break;
        case eGStateBGMType::New:
            audio->PlayBGM(instruction.musicIndex);
            break;
        case eGStateBGMType::Nothing:
            break;
    }
}

sb::Canvas* GState::canvas() const { return GetComponentInChildren<sb::Canvas>(true); }

void GState::PlayState(int stateHash) {
    // Looks the animator up again while it is still null, so playing a state does not depend on
    // OnCreated having found it.
    if (!m_Animator) m_Animator = GetComponent<sb::Animator>();
    if (m_Animator) m_Animator->Play(stateHash);
}
