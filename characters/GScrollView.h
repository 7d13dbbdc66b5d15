// Turns pointer drags on a UI area into a one-dimensional scroll position counted in items, with
// elastic or hard ends, inertia that decays exponentially, snapping to the nearest item, automatic
// scrolls with a cubic ease, and an endless loop mode. It draws nothing: it publishes the position
// through `OnUpdatePosition`, and a subclass or listener lays the items out. Real time throughout,
// so it keeps working while the game's time scale is 0.
// Names fixed by the game's design (keep them letter for letter): GScrollView, ScrollDirection, Vertical, Horizontal,
// MovementType, Unrestricted, Elastic, Clamped, Snap, Enable, VelocityThreshold, Duration, OnUpdatePosition,
// UpdatePosition, OnItemSelected, OnCenterItemChange, m_Viewport, m_DirectionOfRecognize, m_MovementType, m_Elasticity,
// m_ScrollSensitivity, m_Inertia, m_DecelerationRate, m_Snap, m_DataCount, dataCount, dragging, m_Dragging,
// currentScrollPosition, m_CurrentScrollPosition, m_Velocity, m_AutoScrolling, SetDataCount, dataCont, ScrollTo,
// ScrollOffset, GetViewportSize, CalculateOffset, RubberDelta, GetLoopPosition, CalculateClosestPosition,
// EaseInOutCubic, m_PointerStartLocalPosition, m_DragStartScrollPosition, m_PrevScrollPosition, m_PrevIndex,
// m_AutoScrollDuration, m_AutoScrollStartTime, m_AutoScrollPosition.
#pragma once

#include "platform/engine.h"
#include "platform/function.h"
#include "platform/ui.h"

class GScrollView : public sb::Component,
                    public sb::BeginDragHandler,
                    public sb::DragHandler,
                    public sb::EndDragHandler {
public:
    enum class ScrollDirection : int { Vertical = 0, Horizontal = 1 };
    enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    struct Snap {
        bool Enable = true;
        float VelocityThreshold = 0.5f;  // items per second below which the snap starts
        float Duration = 0.3f;           // seconds of the snap, and of a scroll by ScrollOffset
    };

    // Editor settings.
    sb::Event<float> OnUpdatePosition;  // every change of the position
    sb::Event<int> OnItemSelected;      // an automatic scroll ended, with its target item
    sb::Event<int> OnCenterItemChange;  // the nearest item changed
    sb::RectTransform* m_Viewport = nullptr;
    ScrollDirection m_DirectionOfRecognize = ScrollDirection::Vertical;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;      // smoothing time of the spring back at the ends
    float m_ScrollSensitivity = 1;  // items scrolled by a drag over the whole viewport
    bool m_Inertia = true;
    float m_DecelerationRate = 0.03f;  // share of the speed left after one second
    Snap m_Snap;
    int m_DataCount = 0;  // the ends are 0 and m_DataCount - 1

    void dataCount(int n) { m_DataCount = n; }
    bool dragging() const { return m_Dragging; }
    float currentScrollPosition() const { return m_CurrentScrollPosition; }
    float velocity() const { return m_Velocity; }
    bool autoScrolling() const { return m_AutoScrolling; }

    void OnBeginDrag(sb::PointerEventData& e) override;
    void OnDrag(sb::PointerEventData& e) override;
    void OnEndDrag(sb::PointerEventData& e) override;

    void SetDataCount(int dataCont) { m_DataCount = dataCont; }
    // Starts an automatic scroll to `index` over `duration` seconds; it moves from the next frame.
    void ScrollTo(int index, float duration);
    // An automatic scroll by `offset` items from the nearest item, when that item exists.
    void ScrollOffset(int offset);
    // Stores the position and raises OnUpdatePosition with it; every change goes through here.
    void UpdatePosition(float position);

    // The arithmetic, public so that it can be checked on its own.
    float GetViewportSize() const;
    // The correction that brings `position` back within the ends (0 when unrestricted).
    float CalculateOffset(float position) const;
    // How far an elastic end lets a drag go past it: grows with the pull, tends to viewSize.
    static float RubberDelta(float overStretching, float viewSize);
    // `position` read in a loop of `length` items.
    static float GetLoopPosition(float position, int length);
    // The position nearest the current one at which item `index` shows, going round the loop the short way.
    float CalculateClosestPosition(int index) const;
    static float EaseInOutCubic(float start, float end, float value);
    // Rounds to an item: to the nearest integer, halves to the even neighbour.
    static int RoundToItem(float position);
    // One critically damped step of `current` towards `target`; `velocity` is updated.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

protected:
    void OnFrame() override;

private:
    sb::Vector2 m_PointerStartLocalPosition;
    float m_DragStartScrollPosition = 0;
    bool m_Dragging = false;
    float m_CurrentScrollPosition = 0;
    float m_Velocity = 0;
    float m_PrevScrollPosition = 0;
    int m_PrevIndex = -1;
    bool m_AutoScrolling = false;
    float m_AutoScrollDuration = 0;
    double m_AutoScrollStartTime = 0;
    float m_AutoScrollPosition = 0;
};
