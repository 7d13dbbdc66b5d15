// Hides the store's stage when the store screen closes (the screen itself only shows it).
#pragma once

#include "platform/engine.h"

class StoreStageLink final : public sb::Component {
public:
    sb::GameObject* stage = nullptr;

protected:
    void OnDisabled() override;
};
