// The vibration toggle: a click on its button flips the "Vibrate" setting (on only while it holds
// 1); it shows the icon of the state that holds.
// Names fixed by the game's design (keep them letter for letter): ButtonVibrateSetting, m_VibrateObject,
// m_OffVibrateObject, ToggleVibrate.
#pragma once

#include "platform/engine.h"

class ButtonVibrateSetting : public sb::Component {
public:
    sb::GameObject* m_VibrateObject = nullptr;     // shown while vibration is on
    sb::GameObject* m_OffVibrateObject = nullptr;  // shown while it is off

    void Refresh();
    void ToggleVibrate();

    static constexpr const char* kVibrateKey = "Vibrate";

protected:
    void OnCreated() override;
    void OnFirstActive() override;
};
