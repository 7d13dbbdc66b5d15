// The button of every screen: follows pointer and selection events, keeps one of four visual
// states and shows it by colour tint, sprite swap, animation triggers, a press that shrinks the
// graphic (Tween) or one that slides the graphic onto its drop shadow (Shadow); raises a click
// event, and two events whenever its interactable flag is applied.
// Names fixed by the game's design (keep them letter for letter): GButton, Select, eTransition, None, ColorTint,
// SpriteSwap, Animation, Shadow, SelectionState, Normal, Highlighted, Pressed, Press, Disabled, ButtonClickedEvent,
// onClick, ButtonEvent, SetPropertyUtility, SetColor, value, SetStruct, SetClass, m_Transition, m_Colors,
// m_SpriteState, m_AnimationTriggers, m_Interactable, m_TargetGraphic, m_ScaleValue, m_DurationIn, m_Duration,
// m_ActiveColor, m_InActiveColor, m_OnClick, m_OnInteractiveChanged, m_OnReverseInteractiveChanged, transition, colors,
// spriteState, animationTriggers, targetGraphic, interactable, onInteractiveChanged, onReverseInteractiveChanged,
// isPointerInside, isPointerDown, hasSelection, image, animator, currentSelectionState, m_CurrentSelectionState,
// IsInteractable, m_GroupsAllowInteraction, OnPointerDown, m_OriginalScale, m_OriginalPosition,
// m_OriginalShadowDistance, m_Tweener, m_TargetShadow, m_ShadowRect, m_CanvasGroupCache.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace sb {
class Animator;
}

class GButton : public sb::Component,
                public sb::PointerDownHandler,
                public sb::PointerUpHandler,
                public sb::PointerClickHandler,
                public sb::PointerEnterHandler,
                public sb::PointerExitHandler,
                public sb::SelectHandler,
                public sb::DeselectHandler,
                public sb::CanvasGroupChangedHandler {
public:
    enum class eTransition : int { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3, Tween = 4, Shadow = 5 };
    enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Disabled = 3 };
    using ButtonClickedEvent = sb::Event<>;
    using ButtonEvent = sb::Event<bool>;

    // The colour set of a selectable, used as one value.
    struct ColorBlock {
        sb::Color normalColor{1, 1, 1, 1};
        sb::Color highlightedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
        sb::Color pressedColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
        sb::Color selectedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
        sb::Color disabledColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
        float colorMultiplier = 1;
        float fadeDuration = 0.1f;
        bool operator==(const ColorBlock&) const = default;
    };
    struct SpriteState {
        const sb::Sprite* highlightedSprite = nullptr;
        const sb::Sprite* pressedSprite = nullptr;
        const sb::Sprite* selectedSprite = nullptr;
        const sb::Sprite* disabledSprite = nullptr;
        bool operator==(const SpriteState&) const = default;
    };
    struct AnimationTriggers {
        std::string normalTrigger = "Normal";
        std::string highlightedTrigger = "Highlighted";
        std::string pressedTrigger = "Pressed";
        std::string selectedTrigger = "Selected";
        std::string disabledTrigger = "Disabled";
        bool operator==(const AnimationTriggers&) const = default;
    };
    // Stores a value only when it differs from the present one; reports whether it changed.
    struct SetPropertyUtility {
        static bool SetColor(sb::Color& field, sb::Color value);
        template <class T>
        static bool SetStruct(T& field, const T& value) {
            if (field == value) return false;
            field = value;
            return true;
        }
        template <class T>
        static bool SetClass(T*& field, T* value) {
            if (field == value) return false;
            field = value;
            return true;
        }
    };

    // Scene settings.
    eTransition m_Transition = eTransition::ColorTint;
    ColorBlock m_Colors;
    SpriteState m_SpriteState;
    AnimationTriggers m_AnimationTriggers;
    bool m_Interactable = true;
    sb::Graphic* m_TargetGraphic = nullptr;
    sb::Vector2 m_ScaleValue{0.8f, 0.8f};
    float m_DurationIn = 0.05f;
    float m_Duration = 0.1f;
    sb::Color m_ActiveColor{1, 1, 1, 1};
    sb::Color m_InActiveColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
    ButtonClickedEvent m_OnClick;
    ButtonEvent m_OnInteractiveChanged;
    ButtonEvent m_OnReverseInteractiveChanged;

    // Properties.
    eTransition transition() const { return m_Transition; }
    void SetTransition(eTransition t);
    const ColorBlock& colors() const { return m_Colors; }
    void SetColors(const ColorBlock& c);
    const SpriteState& spriteState() const { return m_SpriteState; }
    void SetSpriteState(const SpriteState& s);
    const AnimationTriggers& animationTriggers() const { return m_AnimationTriggers; }
    void SetAnimationTriggers(const AnimationTriggers& t);
    sb::Graphic* targetGraphic() const { return m_TargetGraphic; }
    void SetTargetGraphic(sb::Graphic* g);
    bool interactable() const { return m_Interactable; }
    void SetInteractable(bool on);
    ButtonClickedEvent& onClick() { return m_OnClick; }
    ButtonEvent& onInteractiveChanged() { return m_OnInteractiveChanged; }
    ButtonEvent& onReverseInteractiveChanged() { return m_OnReverseInteractiveChanged; }
    bool isPointerInside() const { return m_IsPointerInside; }
    bool isPointerDown() const { return m_IsPointerDown; }
    bool hasSelection() const { return m_HasSelection; }
    sb::Image* image() const { return dynamic_cast<sb::Image*>(m_TargetGraphic); }
    void SetImage(sb::Image* i) { SetTargetGraphic(i); }
    sb::Animator* animator() const;
    SelectionState currentSelectionState() const { return m_CurrentSelectionState; }

    bool IsInteractable() const { return m_GroupsAllowInteraction && m_Interactable; }
    void Press();
    void Select();

    void OnPointerDown(sb::PointerEventData& e) override;
    void OnPointerUp(sb::PointerEventData& e) override;
    void OnPointerClick(sb::PointerEventData& e) override;
    void OnPointerEnter(sb::PointerEventData& e) override;
    void OnPointerExit(sb::PointerEventData& e) override;
    void OnSelect(sb::UiEventData& e) override;
    void OnDeselect(sb::UiEventData& e) override;
    void OnCanvasGroupChanged() override;
    // The animation system changed the button's properties: show the state again.
    void OnDidApplyAnimationProperties();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void TakeShadow();
    // Listens to the animator on the button's object, once one is there.
    void HearAnimator();
    void RaiseInteractableEvents();
    void EvaluateAndTransition(sb::UiEventData& e);
    void UpdateSelectionState(const sb::UiEventData* e);
    bool IsPressed() const;
    bool IsHighlighted(const sb::UiEventData* e) const;
    // The state to show: the current one, or Disabled while not interactable.
    SelectionState EvaluatedState() const;
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    void DoStateTransition(SelectionState state, bool instant);
    void StartColorTween(sb::Color target, bool instant);
    void TriggerAnimation(const std::string& trigger);

    sb::Vector3 m_OriginalScale{1, 1, 1};
    sb::Vector2 m_OriginalPosition;
    sb::Vector2 m_OriginalShadowDistance;
    bool m_GroupsAllowInteraction = true;
    sb::Tween m_Tweener;
    sb::Ref<sb::Animator> m_HeardAnimator;
    uint32_t m_AnimatorToken = 0;
    SelectionState m_ShownState = SelectionState::Normal;  // the last state a transition was started for
    sb::Shadow* m_TargetShadow = nullptr;
    sb::RectTransform* m_ShadowRect = nullptr;
    SelectionState m_CurrentSelectionState = SelectionState::Normal;
    bool m_IsPointerInside = false;
    bool m_IsPointerDown = false;
    bool m_HasSelection = false;
    std::vector<sb::CanvasGroup*> m_CanvasGroupCache;
};
