/*
 * Sets the camera's clear colour at once or through a fade routine. Both ways stop the running
 * fade first, so two fades never compete, and a new one starts from the colour reached so far.
 * Without a camera, writes do nothing.
 */
#include "services/GBackgroundCamera.h"

#include <algorithm>
#include <cmath>

namespace {
// Colours count as equal within a very small tolerance (squared distance of the four channels).
bool SameColor(sb::Color a, sb::Color b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // A difference in one channel alone must stay below about 0.00001 to count as equal.
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}
}  // namespace

void GBackgroundCamera::OnCreated() { m_Camera = GetComponent<sb::Camera>(); }

sb::Color GBackgroundCamera::color() const { return m_Camera ? m_Camera->backgroundColor : sb::Color{}; }

void GBackgroundCamera::Apply(sb::Color c) {
    if (m_Camera) m_Camera->backgroundColor = c;
}

void GBackgroundCamera::SetColor(sb::Color c) {
    StopAllRoutines();
    Apply(c);
}

void GBackgroundCamera::ToColor(sb::Color c) {
    StopAllRoutines();
    m_Fade = StartRoutine(IEToColor(c));
}

sb::Routine GBackgroundCamera::IEToColor(sb::Color target) {
    const sb::Color last = color();
    if (SameColor(last, target)) {
        Apply(target);
        co_return;
    }
    float counter = 0;
    for (;;) {
        // Tested before the division below, so a fade time of 0 applies the target at once.
        if (counter >= m_TweenTime) {
            Apply(target);
            co_return;
        }
        const float t = std::clamp(counter / m_TweenTime, 0.0f, 1.0f);
        Apply(sb::Color::Lerp(last, target, t));
        counter += world().time().unscaledDeltaTime;
        co_await sb::NextFrame{};
    }
}
