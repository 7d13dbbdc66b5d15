// A developer display: the smoothed frame time and frame rate in the top-left corner. It switches
// itself off when created; only a debug switch turns it on.
// Names fixed by the game's design (keep them letter for letter): GFPSCounter, deltaTime, m_Text.
#pragma once

#include <string>

#include "platform/engine.h"

class GFPSCounter : public sb::Component {
public:
    float deltaTime = 0;  // the smoothed frame time in seconds

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnGui(sb::Gui& gui) override;

private:
    std::string m_Text;
};
