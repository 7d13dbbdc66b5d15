// The loading bar follows the load: full once the next scene is built and waiting to become active.
#pragma once

#include "platform/engine.h"

namespace sb {
class Image;
}  // namespace sb
class GLoading;

class LoadingProgress final : public sb::Component {
public:
    GLoading* loader = nullptr;
    sb::Image* fill = nullptr;

protected:
    void OnFrame() override;
};
