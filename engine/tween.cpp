// Placeholder until the full service lands: keeps the frame loop whole.
#include "engine/world_internals.h"

namespace sb {

TweenEngine::TweenEngine(World& world) : world_(world) {}
TweenEngine::~TweenEngine() = default;

}  // namespace sb
namespace sb { void TweenEngine::Update(float, float) {} }
