// The end of a run: the screenshot preview, the saved progress, the dead count; share or menu.
// Names fixed by the game's design (keep them letter for letter): End, GState, m_SharePreview, Enter, OnButtonMenu,
// OnButtonShare.
#pragma once

#include "screens/GState.h"

namespace sb {
class RawImage;
}

class End : public GState {
public:
    sb::RawImage* m_SharePreview = nullptr;  // shows the run's screenshot

    void Enter(const char* stateName, bool animated) override;
    void OnButtonMenu();
    void OnButtonShare();
};
