// Owns the background camera's clear colour: set at once or faded over real time, one fade at a
// time. The screen manager applies each screen's colour instruction here.
// Names fixed by the game's design (keep them letter for letter): GBackgroundCamera, m_TweenTime, SetColor, ToColor,
// IEToColor, color, m_Camera.
#pragma once

#include "platform/engine.h"
#include "run/MonoSingleton.h"

namespace sb {
class Camera;
}

class GBackgroundCamera : public MonoSingleton<GBackgroundCamera> {
public:
    float m_TweenTime = 5.0f;  // seconds of real time per fade

    // Stops a running fade and sets the colour now.
    void SetColor(sb::Color c);
    // Stops a running fade and fades from the present colour to `c`.
    void ToColor(sb::Color c);
    sb::Routine IEToColor(sb::Color target);

    sb::Color color() const;
    bool fading() const { return m_Fade.Running(); }

protected:
    void OnCreated() override;

private:
    void Apply(sb::Color c);

    sb::Camera* m_Camera = nullptr;
    sb::RoutineHandle m_Fade;
};
