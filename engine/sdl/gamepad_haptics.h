// Haptic patterns as gamepad rumble.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/haptics.h"

namespace sb {

// Haptic patterns as gamepad rumble, while a gamepad that rumbles is connected. Whatever client
// was installed before keeps getting every call too.
class GamepadHaptics final : public Haptics {
public:
    std::vector<SDL_GameController*>* pads = nullptr;
    Haptics* previous = nullptr;

    void Play(HapticType type) override {
        if (previous) previous->Play(type);
        const bool light = type == HapticType::LightImpact;
        for (SDL_GameController* p : *pads)
            SDL_GameControllerRumble(p, light ? 0x2800 : 0x5000, light ? 0x5000 : 0x9000, light ? 25 : 45);
    }
    bool supported() const override {
        for (SDL_GameController* p : *pads)
            if (SDL_GameControllerHasRumble(p)) return true;
        return previous && previous->supported();
    }
};

}  // namespace sb
