/*
 * Carries out the moves between screens, popups and overlays. A public move first tests the busy
 * flag and its target, then either swaps at once (Load) or starts a routine that holds m_IsBusy
 * from its first line to its last, so two routines don't interleave their changes to
 * m_CurrentState and m_CurrentPopup. The routines share one pattern: set sort orders, activate an
 * object before calling Enter on it, wait for its animation flag to drop, then clean up. The three
 * loads first close an open popup without animation. Each frame also passes the back key and Tick
 * on to the screens.
 */
#include "screens/GStateManager.h"

#include <algorithm>

#include "platform/trace.h"
#include "platform/ui.h"
#include "screens/GTouchArea.h"
#include "services/GBackgroundCamera.h"

namespace {
// current() returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoName;

// Waits while the screen's show or hide animation runs; the first test is in the calling frame.
auto WhileAnimating(const GState* s) {
    return sb::WaitUntil{[s] { return !s->isAnimating(); }};
}

void SetActive(sb::GameObject* obj, bool on) {
    if (obj) obj->SetActive(on);
}

std::string_view NameOf(const GState* s) { return s ? std::string_view(s->gameObject().name()) : std::string_view(); }

// The first entry of the game has no screen to leave, so only "screen.entered" is sent, with an
// empty "previous".
void TraceMove(const GState* from, const GState* to) {
    if (!sb::Tracing()) return;
    if (from) sb::Trace("screen.left", {{"name", NameOf(from)}, {"next", NameOf(to)}});
    sb::Trace("screen.entered", {{"name", NameOf(to)}, {"previous", NameOf(from)}});
}

void TracePopup(const char* event, const GState* popup, const GState* under) {
    if (sb::Tracing()) sb::Trace(event, {{"name", NameOf(popup)}, {"over", NameOf(under)}});
}
}  // namespace

const std::string& GStateManager::current() const {
    return m_CurrentState ? m_CurrentState->gameObject().name() : kNoName;
}

// ---------------------------------------------------------------------------------------------
// Start-up and the frame

void GStateManager::OnFirstActive() {
    ResetState();
    EnterFirstState();
}

void GStateManager::ResetState() {
    m_CurrentState = nullptr;
    for (GState* s : m_States) {
        if (!s) continue;
        s->manager(this);
        // The canvas is switched on once here; afterwards the moves show and hide a screen only by
        // activating its object.
        if (sb::Canvas* c = s->canvas()) c->SetEnabled(true);
        s->gameObject().SetActive(false);
    }
}

void GStateManager::EnterFirstState() {
    GState* first = StateForMove(m_FristState);
    if (!first) return;
    // Set before Enter, so current() already gives this screen's name while Enter runs.
    m_CurrentState = first;
    TraceMove(nullptr, first);
    first->gameObject().SetActive(true);
    first->Enter("", true);
    if (GBackgroundCamera* bg = GBackgroundCamera::instance()) bg->SetColor(first->color.color);
}

void GStateManager::OnFrame() {
    // An open popup takes the back key in place of the screen under it.
    if (!m_IsBusy && world().input().backKeyUp()) {
        if (m_CurrentPopup)
            m_CurrentPopup->OnKeyBack();
        else if (m_CurrentState)
            m_CurrentState->OnKeyBack();
    }
    // Tick stays outside the busy test because a screen may need it during a move: Game::Tick uses
    // it to ask again for a move that a busy manager would drop.
    if (m_CurrentState) m_CurrentState->Tick();
}

// ---------------------------------------------------------------------------------------------
// Lookup

GState* GStateManager::FindStateByName(std::string_view name) const {
    for (GState* s : m_States)
        if (s && s->gameObject().name() == name) return s;
    return nullptr;
}

GOverlay* GStateManager::FindOverlayByName(std::string_view name) const {
    for (GOverlay* o : m_Overlays)
        if (o && o->gameObject().name() == name) return o;
    return nullptr;
}

GState* GStateManager::StateForMove(std::string_view name) {
    GState* s = FindStateByName(name);
    if (!s) world().LogContentError("GStateManager: no screen named \"" + std::string(name) + "\"");
    return s;
}

GState* GStateManager::StateForLoad(std::string_view name) {
    GState* s = StateForMove(name);
    // A swap needs two screens: onto the current one it would hide that screen (or wait for its
    // own swap for ever), so it is refused and the manager stays idle.
    if (s && s == m_CurrentState) {
        world().LogContentError("GStateManager: a move to the current screen \"" + std::string(name) + "\" is ignored");
        return nullptr;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Overlays and colour

void GStateManager::ShowOverlay(std::string_view name, bool imme) {
    if (GOverlay* o = FindOverlayByName(name)) o->Show(!imme);
}

void GStateManager::HideOverlay(std::string_view name, bool imme) {
    if (GOverlay* o = FindOverlayByName(name)) o->Hide(!imme);
}

void GStateManager::ShowAllOverlay(bool imme) {
    for (GOverlay* o : m_Overlays)
        if (o) o->Show(!imme);
}

void GStateManager::HideAllOverlay(bool imme) {
    for (GOverlay* o : m_Overlays)
        if (o) o->Hide(!imme);
}

void GStateManager::ChangeColor(const GStateColor& data) {
    GBackgroundCamera* bg = GBackgroundCamera::instance();
    if (!bg) return;
    switch (data.type) {
        case eGStateColorType::Fade:
            bg->ToColor(data.color);
            break;
        case eGStateColorType::Immediately:
            bg->SetColor(data.color);
            break;
        case eGStateColorType::None:
            break;
    }
}

void GStateManager::SetSortOrder(GState* state, int order) {
    if (sb::Canvas* c = state->canvas()) c->SetSortOrder(order);
    // A screen's touch area keeps its place among the others' as the screen does among screens.
    if (GTouchArea* area = state->GetComponentInChildren<GTouchArea>(true)) area->FollowScreenOrder(order);
}

// ---------------------------------------------------------------------------------------------
// The moves

void GStateManager::Popup(std::string_view name) {
    if (m_IsBusy || !StateForMove(name)) return;
    // The routine takes its own copy of the name, since the caller's view may be gone by the time
    // the routine resumes.
    StartRoutine(IEPopup(std::string(name)));
}

void GStateManager::ClosePopup() {
    if (m_IsBusy || !m_CurrentPopup) return;
    StartRoutine(IEClosePopup());
}

void GStateManager::ConcurrentLoad(std::string_view name) {
    if (m_IsBusy || !StateForLoad(name)) return;
    StartRoutine(IEConcurrentLoad(std::string(name)));
}

void GStateManager::TransitionLoad(std::string_view name) {
    if (m_IsBusy || !StateForLoad(name)) return;
    StartRoutine(IETrasnitionLoad(std::string(name)));
}

// Unlike IEClosePopup, this gives the screen below no OnFocus, so whatever that screen froze when
// it lost the focus stays frozen; Game::MoveAfterLoss restores the time scale itself for this
// reason.
void GStateManager::ClosePopupAtOnce() {
    if (!m_CurrentPopup) return;
    GState* popup = m_CurrentPopup;
    popup->gameObject().SetActive(false);
    popup->Exit(nullptr, false);
    m_CurrentPopup = nullptr;
    SetActive(m_Shield, false);
    TracePopup("popup.closed", popup, m_CurrentState);
}

// Completes before it returns and doesn't set the busy flag. During Exit and Enter, current()
// still gives the old screen, as m_CurrentState changes last.
void GStateManager::Load(std::string_view name) {
    if (m_IsBusy) return;
    GState* next = StateForLoad(name);
    if (!next) return;
    ClosePopupAtOnce();
    GState* cur = m_CurrentState;
    const std::string nameCopy(name);  // Exit takes a terminated name; a view need not be one
    if (cur) {
        cur->gameObject().SetActive(false);
        cur->Exit(nameCopy.c_str(), false);
    }
    TraceMove(cur, next);
    next->gameObject().SetActive(true);
    next->Enter(cur ? cur->gameObject().name().c_str() : "", false);
    m_CurrentState = next;
}

sb::Routine GStateManager::IEPopup(std::string name) {
    m_IsBusy = true;
    GState* popup = FindStateByName(name);
    // Set before the animation starts, so GTouchArea::Tap is already blocked while the popup
    // opens.
    m_CurrentPopup = popup;
    TracePopup("popup.opened", popup, m_CurrentState);
    SetSortOrder(popup, kPopupSortOrder);
    if (m_CurrentState) m_CurrentState->OnFocus(name.c_str(), false);
    SetActive(m_Shield, true);
    popup->gameObject().SetActive(true);
    popup->Enter(nullptr, true);
    co_await WhileAnimating(popup);
    popup->OnShow();
    m_IsBusy = false;
}

sb::Routine GStateManager::IEClosePopup() {
    m_IsBusy = true;
    GState* popup = m_CurrentPopup;
    // The focus returns before the closing animation, so the game screen runs again (time scale 1)
    // while the popup is still leaving. Taps stay blocked until m_CurrentPopup is cleared below.
    if (m_CurrentState) m_CurrentState->OnFocus(popup->gameObject().name().c_str(), true);
    popup->Exit(nullptr, true);
    co_await WhileAnimating(popup);
    popup->OnHide();
    SetActive(m_Shield, false);
    popup->gameObject().SetActive(false);
    m_CurrentPopup = nullptr;
    TracePopup("popup.closed", popup, m_CurrentState);
    m_IsBusy = false;
}

sb::Routine GStateManager::IEConcurrentLoad(std::string name) {
    m_IsBusy = true;
    ClosePopupAtOnce();
    GState* cur = m_CurrentState;
    GState* next = FindStateByName(name);
    if (cur) SetSortOrder(cur, 0);
    // The new screen is drawn over the old one, as both are visible while their animations
    // overlap.
    SetSortOrder(next, 1);
    next->gameObject().SetActive(true);
    TraceMove(cur, next);
    // From here Tick goes to the new screen, although the old one is still animating out.
    m_CurrentState = next;
    ChangeColor(next->color);
    next->Enter(cur ? cur->gameObject().name().c_str() : "", true);
    if (cur) {
        cur->Exit(name.c_str(), true);
        // Both animations are already running, so the two waits overlap: with 0.3 s out and 0.5 s
        // in, the old screen is hidden at 0.3 s and the move ends at about 0.5 s, not 0.8 s.
        co_await WhileAnimating(cur);
        cur->gameObject().SetActive(false);
    }
    co_await WhileAnimating(next);
    m_IsBusy = false;
}

// Works in sequence: the old screen animates out, the effect covers, the screens are swapped under
// full cover, the effect uncovers. The empty shield is up throughout.
sb::Routine GStateManager::IETrasnitionLoad(std::string name) {
    m_IsBusy = true;
    ClosePopupAtOnce();
    SetActive(m_EmptyShield, true);
    GState* cur = m_CurrentState;
    GState* next = FindStateByName(name);
    GTransitionEffect* effect = m_TransitionEffect;
    const float duration = effect ? effect->duration() : 0.0f;
    const float rate = duration > 0 ? 1.0f / duration : 0.0f;
    // A non-positive duration covers and uncovers in one step each.
    auto step = [this, rate] { return rate > 0 ? rate * world().time().unscaledDeltaTime : 1.0f; };
    auto setProgress = [effect](float p) {
        if (effect) effect->SetProgress(p);
    };

    if (cur) {
        SetSortOrder(cur, 0);
        SetSortOrder(next, 1);
        cur->gameObject().SetActive(true);
        next->gameObject().SetActive(false);
        cur->Exit(name.c_str(), true);
        co_await WhileAnimating(cur);
        cur->OnHide();
    } else {
        SetSortOrder(next, 1);
        next->gameObject().SetActive(false);
    }
    if (effect) effect->StartProgress();

    float progress = 0;
    setProgress(progress);
    while (progress < 1) {
        // The clamp makes the last value passed to the effect exactly 1, so the swap happens only
        // under full cover.
        progress = std::min(1.0f, progress + step());
        co_await sb::NextFrame{};
        setProgress(progress);
    }

    if (cur) {
        cur->OnExitFlash(name.c_str());
        cur->gameObject().SetActive(false);
    }
    next->gameObject().SetActive(true);
    // Points into the old screen's object name, which outlives its deactivation.
    const char* prev = cur ? cur->gameObject().name().c_str() : "";
    next->Enter(prev, true);
    next->OnEnterFlash(prev);
    TraceMove(cur, next);
    m_CurrentState = next;
    // Fade is applied at once too, since the effect hides the change; only None keeps the old
    // colour.
    if (next->color.type != eGStateColorType::None)
        if (GBackgroundCamera* bg = GBackgroundCamera::instance()) bg->SetColor(next->color.color);

    progress = 1;
    setProgress(progress);
    while (progress > 0) {
        progress = std::max(0.0f, progress - step());
        co_await sb::NextFrame{};
        setProgress(progress);
    }
    if (effect) effect->EndProgress();

    // Enter started this animation under the cover, so it may have finished already, and then the
    // wait passes at once.
    co_await WhileAnimating(next);
    next->OnShow();
    SetActive(m_EmptyShield, false);
    m_IsBusy = false;
}
