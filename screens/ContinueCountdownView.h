// The continue offer's ring and number follow its count-down: the ring fills with the time left,
// the number shows the whole seconds left (rounded up), set only when it changes.
#pragma once

#include "platform/engine.h"

namespace sb {
class Image;
class Text;
}  // namespace sb
class Continue;

class ContinueCountdownView : public sb::Component {
public:
    const Continue* offer = nullptr;
    sb::Image* ring = nullptr;
    sb::Text* number = nullptr;

protected:
    void OnFrame() override;

private:
    int shownNumber_ = -1;
};
