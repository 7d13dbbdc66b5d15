// Runs a slice of sound synthesis every frame (where there are no threads to run it on), so the
// first frames are not held up; it stops once `m_Step` reports every clip ready.
#pragma once

#include "platform/engine.h"
#include "platform/function.h"

class SoundPump final : public sb::Component {
public:
    // One slice of at most the given seconds of work; true once nothing is left to do.
    sb::InplaceFunction<bool(double)> m_Step;
    double m_Budget = 0.004;

protected:
    void OnFrame() override;
};
