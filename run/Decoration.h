// A timed object: when taken from the pool it shrinks away after 5 s and returns itself.
// Names fixed by the game's design (keep them letter for letter): Decoration.
#pragma once

#include "platform/engine.h"

class Decoration : public sb::Component {
protected:
    void OnEnabled() override;
};
