// A screen opened on top of the current one that closes on the back key or its close control.
#pragma once

#include "screens/GState.h"

class GPopup : public GState {
public:
    void OnKeyBack() override;
    void Close();
};
