// An object that returns itself to the pool as soon as its audio source has stopped playing.
// Names fixed by the game's design (keep them letter for letter): Sound, _audio.
#pragma once

#include "platform/engine.h"

class Sound : public sb::Component {
public:
    sb::AudioSource* _audio = nullptr;

protected:
    void OnFirstActive() override;
    void OnFrame() override;
};
