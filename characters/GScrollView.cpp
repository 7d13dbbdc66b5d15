/*
 * Keeps one scroll position, counted in items, and moves it from two sides: drag events set it
 * directly, and the frame step runs an automatic scroll, a spring back or inertia. An automatic
 * scroll takes precedence in the frame step, and a held pointer suspends the other two. Both sides
 * publish through UpdatePosition, while speed and centre item are worked out afterwards by
 * comparing with the previous frame.
 */
#include "characters/GScrollView.h"

#include <cfloat>
#include <cmath>

namespace {
bool Primary(const sb::PointerEventData& e) { return e.button == sb::PointerButton::Left; }
}  // namespace

void GScrollView::OnBeginDrag(sb::PointerEventData& e) {
    if (!Primary(e)) return;
    m_PointerStartLocalPosition = {};
    sb::Vector2 local;
    if (m_Viewport && m_Viewport->ScreenPointToLocalPoint(e.position, local)) m_PointerStartLocalPosition = local;
    // Drags are measured from this fixed start rather than accumulated, so rounding errors don't
    // build up between events.
    m_DragStartScrollPosition = m_CurrentScrollPosition;
    m_Dragging = true;
}

void GScrollView::OnDrag(sb::PointerEventData& e) {
    if (!Primary(e) || !m_Dragging) return;
    sb::Vector2 local;
    if (!m_Viewport || !m_Viewport->ScreenPointToLocalPoint(e.position, local)) return;
    const sb::Vector2 delta = local - m_PointerStartLocalPosition;
    // Dragging left or up raises the position, so the content follows the pointer.
    const float d = m_DirectionOfRecognize == ScrollDirection::Horizontal ? -delta.x : delta.y;
    float p = m_DragStartScrollPosition + m_ScrollSensitivity * d / GetViewportSize();
    const float o = CalculateOffset(p);
    p += o;
    // The position is already back on the end here; o is negative past the last item, so
    // subtracting the rubber term stretches outwards again. With sensitivity 1 and last item 4, a
    // pull to 5 gives o = -1 and lands near 4.35.
    if (m_MovementType == MovementType::Elastic && o != 0) p -= RubberDelta(o, m_ScrollSensitivity);
    UpdatePosition(p);
}

void GScrollView::OnEndDrag(sb::PointerEventData& e) {
    if (!Primary(e)) return;
    m_Dragging = false;
}

void GScrollView::ScrollTo(int index, float duration) {
    m_Velocity = 0;
    m_AutoScrolling = true;
    m_AutoScrollDuration = duration;
    m_AutoScrollStartTime = world().time().unscaledTime;
    m_DragStartScrollPosition = m_CurrentScrollPosition;
    // An unrestricted target may lie outside the item range, for example 5 for item 0 of 5 when
    // scrolling on from item 4.
    m_AutoScrollPosition =
        m_MovementType == MovementType::Unrestricted ? CalculateClosestPosition(index) : static_cast<float>(index);
}

void GScrollView::ScrollOffset(int offset) {
    const int target = RoundToItem(m_CurrentScrollPosition) + offset;
    // Targets outside the list are ignored, even in unrestricted mode, so this never wraps round.
    if (target >= 0 && target < m_DataCount) ScrollTo(target, m_Snap.Duration);
}

void GScrollView::UpdatePosition(float position) {
    m_CurrentScrollPosition = position;
    OnUpdatePosition.Raise(position);
}

float GScrollView::GetViewportSize() const {
    if (!m_Viewport) return 1;
    const sb::UiRect r = m_Viewport->rect();
    return m_DirectionOfRecognize == ScrollDirection::Horizontal ? r.width : r.height;
}

float GScrollView::CalculateOffset(float position) const {
    if (m_MovementType == MovementType::Unrestricted) return 0;
    if (position < 0) return -position;
    const float last = static_cast<float>(m_DataCount - 1);
    if (position > last) return last - position;
    return 0;
}

float GScrollView::RubberDelta(float overStretching, float viewSize) {
    const float sign = overStretching >= 0 ? 1.0f : -1.0f;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * sign;
}

float GScrollView::GetLoopPosition(float position, int length) {
    const float n = static_cast<float>(length);
    // The shift by one keeps negatives continuous: with 5 items, -1 gives 4 and -0.5 gives 4.5,
    // between the last item and the first.
    if (position < 0) return (n - 1) + std::fmod(position + 1, n);
    if (position > n - 1) return std::fmod(position, n);
    return position;
}

float GScrollView::CalculateClosestPosition(int index) const {
    const float n = static_cast<float>(m_DataCount);
    float d =
        GetLoopPosition(static_cast<float>(index), m_DataCount) - GetLoopPosition(m_CurrentScrollPosition, m_DataCount);
    // More than half a loop away, the other way round is shorter: from 4 to 0 of 5, d = -4 becomes
    // +1.
    if (std::fabs(d) > n * 0.5f) d = (-d >= 0 ? 1.0f : -1.0f) * (n - std::fabs(d));
    return m_CurrentScrollPosition + d;
}

float GScrollView::EaseInOutCubic(float start, float end, float value) {
    const float v = value * 2;
    const float h = (end - start) / 2;
    // Each half covers half the distance, and the two meet at the midpoint: from 0 to 1, 0.25
    // gives 0.0625 and 0.75 gives 0.9375.
    if (v < 1) return start + h * v * v * v;
    const float w = v - 2;
    return start + h * (w * w * w + 2);
}

int GScrollView::RoundToItem(float position) { return static_cast<int>(std::nearbyint(position)); }

float GScrollView::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    const float s = smoothTime > 0.0001f ? smoothTime : 0.0001f;
    const float omega = 2 / s;
    const float x = omega * deltaTime;
    // A polynomial approximation of exp(-x), which keeps the step stable for long frames.
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float c = current - target;
    const float k = (velocity + omega * c) * deltaTime;
    velocity = (velocity - omega * k) * e;
    float out = target + (c + k) * e;
    // True when the step reached or passed the target; stopping there prevents oscillation.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

void GScrollView::OnFrame() {
    const sb::Time& time = world().time();
    const float dt = time.unscaledDeltaTime;
    const float o = CalculateOffset(m_CurrentScrollPosition);
    if (m_AutoScrolling) {
        // The tiny minimum avoids dividing by zero when the duration is 0.
        const float t = sb::Clamp01(static_cast<float>(time.unscaledTime - m_AutoScrollStartTime) /
                                    std::fmax(m_AutoScrollDuration, FLT_MIN));
        UpdatePosition(sb::Lerp(m_DragStartScrollPosition, m_AutoScrollPosition, EaseInOutCubic(0, 1, t)));
        if (t >= 1) {
            m_AutoScrolling = false;
            // Looping turns an unrestricted target such as 5 of 5 back into item 0 for listeners.
            OnItemSelected.Raise(RoundToItem(GetLoopPosition(m_AutoScrollPosition, m_DataCount)));
        }
    } else if (!m_Dragging) {
        if (o != 0 && m_MovementType == MovementType::Elastic) {
            float v = m_Velocity;
            const float p = SmoothDamp(m_CurrentScrollPosition, m_CurrentScrollPosition + o, v, m_Elasticity, dt);
            m_Velocity = v;
            if (v != 0) UpdatePosition(p);
        } else if (o != 0 || m_Velocity != 0) {
            if (!m_Inertia) {
                m_Velocity = 0;
            } else {
                // Raising the rate to dt makes the decay independent of frame rate: at 0.03, about
                // 17% of the speed is left after half a second.
                float v = m_Velocity * sb::Pow(m_DecelerationRate, dt);
                if (std::fabs(v) < 0.001f) v = 0;
                m_Velocity = v;
                // ScrollTo zeroes m_Velocity, so the inertia step below is skipped once a snap
                // starts.
                if (m_Snap.Enable && std::fabs(v) < m_Snap.VelocityThreshold)
                    ScrollTo(RoundToItem(m_CurrentScrollPosition), m_Snap.Duration);
                if (m_Velocity != 0) {
                    float p = m_CurrentScrollPosition + m_Velocity * dt;
                    if (m_MovementType == MovementType::Clamped) p += CalculateOffset(p);
                    UpdatePosition(p);
                }
            }
        }
    }
    // The drag's speed, measured while the pointer moves the position (a frame without real time
    // passing has no speed to measure).
    if (!m_AutoScrolling && m_Dragging && m_Inertia && dt > 0) {
        const float measured = (m_CurrentScrollPosition - m_PrevScrollPosition) / dt;
        // Blending smooths jitter in the measured speed: a 0.02 s frame moves it 20% of the way.
        // The result is what inertia starts from on release.
        m_Velocity = sb::Lerp(m_Velocity, measured, sb::Clamp01(dt * 10));
    }
    // Must follow the speed measurement, which needs last frame's position.
    m_PrevScrollPosition = m_CurrentScrollPosition;
    const int n = RoundToItem(m_CurrentScrollPosition);
    // m_PrevIndex starts at -1, so a view resting at 0 still announces item 0 on its first frame.
    // The number isn't looped, so unrestricted scrolling can report values outside the list.
    if (n != m_PrevIndex) {
        m_PrevIndex = n;
        OnCenterItemChange.Raise(n);
    }
}
