/*
 * Turns pointer, selection, canvas-group and animator events into one of four states and shows
 * that state through the chosen transition. The handlers store raw flags, UpdateSelectionState
 * folds them into the current state, EvaluatedState lays Disabled over it, and DoStateTransition
 * starts the visual change. Scale, position and shadow distance are captured at creation as the
 * resting look, from which pressed targets are computed and to which the button returns. Clicks
 * take a separate path through Press, which checks whether the button may be used but not which
 * state is shown.
 */
#include "screens/GButton.h"

#include "platform/engine/animation.h"
#include "platform/trace.h"

bool GButton::SetPropertyUtility::SetColor(sb::Color& field, sb::Color value) {
    if (field == value) return false;
    field = value;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void GButton::OnCreated() {
    // A graphic set beforehand is kept; otherwise the one on the button's own object is used. The
    // shadow is then looked up on the graphic's object, so this order matters.
    if (!m_TargetGraphic) m_TargetGraphic = GetComponent<sb::Graphic>();
    if (m_TargetGraphic && !m_TargetShadow) m_TargetShadow = m_TargetGraphic->GetComponent<sb::Shadow>();
    TakeShadow();
    if (m_TargetGraphic) m_OriginalScale = m_TargetGraphic->transform().localScale();
}

// Takes whatever the rect and shadow hold at this moment as their resting values. It must
// therefore run while the graphic is at rest: read during a press, the shifted position would
// become the one the button returns to.
void GButton::TakeShadow() {
    if (!m_TargetShadow) return;
    m_ShadowRect = m_TargetShadow->GetComponent<sb::RectTransform>();
    if (m_ShadowRect) m_OriginalPosition = m_ShadowRect->anchoredPosition();
    m_OriginalShadowDistance = m_TargetShadow->effectDistance();
}

void GButton::OnEnabled() {
    // Tried on every enable, because an animator may have been added since the last one.
    HearAnimator();
    // The groups above may have been set before this button could hear of it.
    OnCanvasGroupChanged();
    m_CurrentSelectionState = m_HasSelection ? SelectionState::Highlighted : SelectionState::Normal;
    // Instant, so the tint jumps to its value instead of fading in from the look left by the last
    // disable.
    InternalEvaluateAndTransitionToSelectionState(true);
    RaiseInteractableEvents();
}

// Forgets the pointer and the selection, so the next enable starts from Normal, and undoes what
// the active transition did to the graphic.
void GButton::OnDisabled() {
    m_IsPointerInside = false;
    m_IsPointerDown = false;
    m_HasSelection = false;
    switch (m_Transition) {
        case eTransition::ColorTint:
            StartColorTween(sb::Color::White(), true);
            break;
        case eTransition::SpriteSwap:
            if (sb::Image* img = image()) img->SetOverrideSprite(nullptr);
            break;
        case eTransition::Animation:
            TriggerAnimation(m_AnimationTriggers.normalTrigger);
            break;
        case eTransition::Tween:
            if (m_TargetGraphic) {
                world().tweens().Kill(&m_TargetGraphic->transform());
                m_TargetGraphic->transform().SetLocalScale(m_OriginalScale);
            }
            break;
        case eTransition::Shadow:
            if (m_TargetShadow) {
                // Stopped before the resting values are written; a tween still running would move
                // the graphic away from them again.
                m_Tweener.Kill();
                m_Tweener = sb::Tween{};
                if (m_ShadowRect) m_ShadowRect->SetAnchoredPosition(m_OriginalPosition);
                m_TargetShadow->SetEffectDistance(m_OriginalShadowDistance);
            }
            break;
        case eTransition::None:
            break;
    }
}

// The registered callback captures this button, so it has to leave the animator's event before the
// button is gone.
void GButton::OnDestroyed() {
    if (sb::Animator* a = m_HeardAnimator.get()) a->propertiesApplied().Remove(m_AnimatorToken);
    m_HeardAnimator = nullptr;
}

void GButton::HearAnimator() {
    // One registration is enough: without this test each enable would add another callback, and
    // OnDestroyed could remove only the last, whose token is kept.
    if (m_HeardAnimator) return;
    sb::Animator* a = animator();
    if (!a) return;
    m_HeardAnimator = a;
    m_AnimatorToken = a->propertiesApplied().Add([this] { OnDidApplyAnimationProperties(); });
}

// A clip may key the button's own fields (its interactable flag) without their setters: the state
// they put the button in is shown. An animator writes its pose every frame, so only a change of
// that state starts a transition; one already running is left to finish.
void GButton::OnDidApplyAnimationProperties() {
    if (EvaluatedState() != m_ShownState) InternalEvaluateAndTransitionToSelectionState(false);
}

// ---------------------------------------------------------------------------------------------
// Properties

void GButton::SetTransition(eTransition t) {
    // As in the setters below, an equal value returns early, so writing the same setting again
    // does not restart a transition that is under way.
    if (SetPropertyUtility::SetStruct(m_Transition, t)) InternalEvaluateAndTransitionToSelectionState(false);
}

void GButton::SetColors(const ColorBlock& c) {
    if (SetPropertyUtility::SetStruct(m_Colors, c)) InternalEvaluateAndTransitionToSelectionState(false);
}

void GButton::SetSpriteState(const SpriteState& s) {
    if (SetPropertyUtility::SetStruct(m_SpriteState, s)) InternalEvaluateAndTransitionToSelectionState(false);
}

void GButton::SetAnimationTriggers(const AnimationTriggers& t) {
    if (SetPropertyUtility::SetStruct(m_AnimationTriggers, t)) InternalEvaluateAndTransitionToSelectionState(false);
}

void GButton::SetTargetGraphic(sb::Graphic* g) {
    if (!SetPropertyUtility::SetClass(m_TargetGraphic, g)) return;
    if (m_Transition == eTransition::Shadow) {
        if (g) m_TargetShadow = g->GetComponent<sb::Shadow>();
        TakeShadow();
    }
    InternalEvaluateAndTransitionToSelectionState(false);
}

void GButton::SetInteractable(bool on) {
    if (!SetPropertyUtility::SetStruct(m_Interactable, on)) return;
    if (!on) {
        sb::UiSystem& ui = sb::UiSystem::Of(world());
        // The flag is already false here, so a deselect event caused by this call clears
        // m_HasSelection but starts no transition of its own.
        if (ui.currentSelectedGameObject() == &gameObject()) ui.SetSelectedGameObject(nullptr);
    } else {
        // While the button was off, events changed only the raw flags, so the current state is
        // worked out afresh before it is shown.
        UpdateSelectionState(nullptr);
    }
    InternalEvaluateAndTransitionToSelectionState(false);
    RaiseInteractableEvents();
}

// Reports the button's own flag only; a canvas group that blocks or frees the button does not
// raise these events.
void GButton::RaiseInteractableEvents() {
    if (sb::Tracing()) sb::Trace("ui.interactable", {{"object", gameObject().name()}, {"value", m_Interactable}});
    m_OnInteractiveChanged.Raise(m_Interactable);
    m_OnReverseInteractiveChanged.Raise(!m_Interactable);
}

sb::Animator* GButton::animator() const { return GetComponent<sb::Animator>(); }

// ---------------------------------------------------------------------------------------------
// Operations and events

void GButton::Press() {
    // A click is dropped when either the button's own flag or a canvas group forbids it.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    m_OnClick.Raise();
}

void GButton::Select() {
    sb::UiSystem& ui = sb::UiSystem::Of(world());
    if (ui.alreadySelecting()) return;
    ui.SetSelectedGameObject(&gameObject());
}

void GButton::OnPointerDown(sb::PointerEventData& e) {
    if (e.button != sb::PointerButton::Left) return;
    // Stored even while the button may not be used; only the transition is held back, in
    // EvaluateAndTransition.
    m_IsPointerDown = true;
    EvaluateAndTransition(e);
}

void GButton::OnPointerUp(sb::PointerEventData& e) {
    if (e.button != sb::PointerButton::Left) return;
    m_IsPointerDown = false;
    EvaluateAndTransition(e);
}

void GButton::OnPointerClick(sb::PointerEventData& e) {
    if (e.button != sb::PointerButton::Left) return;
    Press();
}

void GButton::OnPointerEnter(sb::PointerEventData& e) {
    m_IsPointerInside = true;
    EvaluateAndTransition(e);
}

void GButton::OnPointerExit(sb::PointerEventData& e) {
    m_IsPointerInside = false;
    EvaluateAndTransition(e);
}

void GButton::OnSelect(sb::UiEventData& e) {
    m_HasSelection = true;
    EvaluateAndTransition(e);
}

void GButton::OnDeselect(sb::UiEventData& e) {
    m_HasSelection = false;
    EvaluateAndTransition(e);
}

// Walks from the button up to the root and lets the nearest groups decide. A group that is not
// interactable forbids use and ends the walk; one that ignores its parents ends it too. Example: a
// button in an interactable group with ignoreParentGroups stays usable even if a group further up
// is not interactable.
void GButton::OnCanvasGroupChanged() {
    bool allow = true;
    for (const sb::Transform* t = &transform(); t; t = t->parent()) {
        const sb::GameObject& go = t->gameObject();
        m_CanvasGroupCache.clear();
        for (std::size_t i = 0; i < go.componentCount(); ++i)
            if (auto* g = dynamic_cast<sb::CanvasGroup*>(go.componentAt(i)); g && g->alive() && g->enabled())
                m_CanvasGroupCache.push_back(g);
        bool stop = false;
        // The whole object is examined before stopping, so a blocking group counts even when it
        // sits beside one that ignores its parents.
        for (const sb::CanvasGroup* g : m_CanvasGroupCache) {
            if (!g->interactable()) allow = false;
            if (!g->interactable() || g->ignoreParentGroups()) stop = true;
        }
        if (stop) break;
    }
    // Only a changed answer starts a transition, so group events that make no difference leave the
    // look alone.
    if (allow != m_GroupsAllowInteraction) {
        m_GroupsAllowInteraction = allow;
        InternalEvaluateAndTransitionToSelectionState(false);
    }
}

// ---------------------------------------------------------------------------------------------
// States

void GButton::EvaluateAndTransition(sb::UiEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    UpdateSelectionState(&e);
    InternalEvaluateAndTransitionToSelectionState(false);
}

bool GButton::IsPressed() const { return isActiveAndEnabled() && m_IsPointerInside && m_IsPointerDown; }

// With a pointer event, hovering counts only if nothing is pressed or the press began on this
// button, so dragging from another button across this one does not light it. A press that began
// here and slid off stays highlighted. Without a pointer event, including null, being inside is
// enough. Selection highlights in both cases.
bool GButton::IsHighlighted(const sb::UiEventData* e) const {
    if (!isActiveAndEnabled()) return false;
    const bool h = m_HasSelection;
    if (const auto* p = dynamic_cast<const sb::PointerEventData*>(e)) {
        const sb::GameObject* press = p->pointerPress.get();
        return h || (m_IsPointerDown && !m_IsPointerInside && press == &gameObject()) ||
               (!m_IsPointerDown && m_IsPointerInside && press == &gameObject()) ||
               (!m_IsPointerDown && m_IsPointerInside && press == nullptr);
    }
    return h || m_IsPointerInside;
}

void GButton::UpdateSelectionState(const sb::UiEventData* e) {
    // Pressed is tested first because a held button under the pointer can also satisfy
    // IsHighlighted.
    if (IsPressed())
        m_CurrentSelectionState = SelectionState::Pressed;
    else if (IsHighlighted(e))
        m_CurrentSelectionState = SelectionState::Highlighted;
    else
        m_CurrentSelectionState = SelectionState::Normal;
}

GButton::SelectionState GButton::EvaluatedState() const {
    // Disabled is never written into m_CurrentSelectionState, so the state beneath survives and
    // shows again once use is allowed.
    return isActiveAndEnabled() && !IsInteractable() ? SelectionState::Disabled : m_CurrentSelectionState;
}

void GButton::InternalEvaluateAndTransitionToSelectionState(bool instant) {
    // Recorded for OnDidApplyAnimationProperties, which compares against it to avoid restarting
    // the same transition on every animator pose.
    m_ShownState = EvaluatedState();
    DoStateTransition(m_ShownState, instant);
}

// The first switch picks the targets for every kind of transition, the second applies those of the
// active kind. The initial values are the resting look, so Normal sets little, and its null sprite
// removes any override.
void GButton::DoStateTransition(SelectionState state, bool instant) {
    sb::Color tint;
    const sb::Sprite* sprite = nullptr;
    const std::string* trigger = nullptr;
    sb::Vector3 scale = m_OriginalScale;
    sb::Vector2 position = m_OriginalPosition;
    sb::Vector2 offset = m_OriginalShadowDistance;
    sb::Color ownTint = m_ActiveColor;
    float duration = m_Duration;
    switch (state) {
        case SelectionState::Normal:
            tint = m_Colors.normalColor;
            trigger = &m_AnimationTriggers.normalTrigger;
            break;
        case SelectionState::Highlighted:
            tint = m_Colors.highlightedColor;
            sprite = m_SpriteState.highlightedSprite;
            trigger = &m_AnimationTriggers.highlightedTrigger;
            break;
        case SelectionState::Pressed:
            tint = m_Colors.pressedColor;
            sprite = m_SpriteState.pressedSprite;
            trigger = &m_AnimationTriggers.pressedTrigger;
            // Width and height shrink by the factors while depth is kept: a resting scale of 1.5
            // with a factor of 0.8 gives 1.2.
            scale = {m_OriginalScale.x * m_ScaleValue.x, m_OriginalScale.y * m_ScaleValue.y, m_OriginalScale.z};
            // The graphic moves by the shadow's distance while that distance goes to zero, so it
            // lands where the shadow was. From (10, 20) with a distance of (0, -6) it goes to (10,
            // 14).
            position = m_OriginalPosition + m_OriginalShadowDistance;
            offset = {0, 0};
            // Going down has its own duration, by default half that of the other changes: 0.05
            // against 0.1.
            duration = m_DurationIn;
            break;
        case SelectionState::Disabled:
            tint = m_Colors.disabledColor;
            sprite = m_SpriteState.disabledSprite;
            trigger = &m_AnimationTriggers.disabledTrigger;
            ownTint = m_InActiveColor;
            break;
    }
    if (!gameObject().activeInHierarchy()) return;

    switch (m_Transition) {
        case eTransition::None:
            break;
        case eTransition::ColorTint:
            StartColorTween(tint * m_Colors.colorMultiplier, instant);
            break;
        case eTransition::SpriteSwap:
            if (sb::Image* img = image()) img->SetOverrideSprite(sprite);
            break;
        case eTransition::Animation:
            TriggerAnimation(*trigger);
            break;
        case eTransition::Tween:
            if (m_TargetGraphic) {
                sb::Transform& t = m_TargetGraphic->transform();
                // The earlier scale tween is stopped first, or a quick press and release would
                // leave two tweens pulling the same transform to different sizes.
                world().tweens().Kill(&t);
                world().tweens().Scale(t, scale, duration).SetUnscaled();
            }
            StartColorTween(ownTint, instant);
            break;
        case eTransition::Shadow:
            if (m_TargetShadow) {
                // Starts from the present values, not the resting ones, so a release in mid-press
                // turns back without a jump. Stopped at a height of 17 on the way from 20 to 14,
                // the graphic climbs from 17.
                const sb::Vector2 p0 = m_ShadowRect ? m_ShadowRect->anchoredPosition() : sb::Vector2{};
                const sb::Vector2 d0 = m_TargetShadow->effectDistance();
                m_Tweener.Kill();
                m_Tweener = world()
                                .tweens()
                                .Value(0.0f, 1.0f, duration,
                                       [this, p0, d0, position, offset](float t) {
                                           if (m_ShadowRect)
                                               m_ShadowRect->SetAnchoredPosition(p0 + (position - p0) * t);
                                           m_TargetShadow->SetEffectDistance(d0 + (offset - d0) * t);
                                       })
                                .SetUnscaled()
                                .SetLink(&gameObject())
                                .OnComplete([this] { m_Tweener = sb::Tween{}; });
            }
            StartColorTween(ownTint, instant);
            break;
    }
}

// The fade time comes from m_Colors for the Tween and Shadow transitions as well; their own
// durations drive only the movement.
void GButton::StartColorTween(sb::Color target, bool instant) {
    if (!m_TargetGraphic) return;
    m_TargetGraphic->CrossFadeColor(target, instant ? 0.0f : m_Colors.fadeDuration, true, true);
}

void GButton::TriggerAnimation(const std::string& trigger) {
    if (m_Transition != eTransition::Animation || trigger.empty()) return;
    sb::Animator* a = animator();
    if (!a || !a->isActiveAndEnabled() || !a->hasController()) return;
    // All four triggers are cleared first, so one set earlier and not yet consumed cannot fire
    // after the new one and show an outdated state.
    a->ResetTrigger(m_AnimationTriggers.normalTrigger);
    a->ResetTrigger(m_AnimationTriggers.pressedTrigger);
    a->ResetTrigger(m_AnimationTriggers.highlightedTrigger);
    a->ResetTrigger(m_AnimationTriggers.disabledTrigger);
    a->SetTrigger(trigger);
}
