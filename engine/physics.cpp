// Placeholder until the full service lands: keeps the frame loop whole.
#include "engine/world_internals.h"

namespace sb {

Physics::Physics(World& world) : world_(world) {}
Physics::~Physics() = default;

}  // namespace sb
namespace sb { void Physics::Simulate(float) {} }
