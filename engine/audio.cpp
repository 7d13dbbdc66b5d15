// Placeholder until the full service lands: keeps the frame loop whole.
#include "engine/world_internals.h"

namespace sb {

Audio::Audio(World& world) : world_(world) {}
Audio::~Audio() = default;

}  // namespace sb
namespace sb { void Audio::Update(float) {} }
