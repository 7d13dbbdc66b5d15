// The popup over the end screen that shows the run's picture and opens the share sheet once it
// has appeared.
// Names fixed by the game's design (keep them letter for letter): Share, GState, m_Image, Enter, OnShow, OnKeyBack,
// ShareImage.
#pragma once

#include "screens/GState.h"

namespace sb {
class RawImage;
}

class Share : public GState {
public:
    sb::RawImage* m_Image = nullptr;

    void Enter(const char* stateName, bool animated) override;
    void OnShow() override;
    void OnKeyBack() override;
    void ShareImage();
};
