// Services whose full versions are still being written: each keeps the frame loop whole meanwhile.
#include "engine/world_internals.h"

namespace sb {

Physics::Physics(World& world) : world_(world) {}
Physics::~Physics() = default;
void Physics::Simulate(float) {}

TweenEngine::TweenEngine(World& world) : world_(world) {}
TweenEngine::~TweenEngine() = default;
void TweenEngine::Update(float, float) {}

Prefs::Prefs() = default;
Prefs::~Prefs() = default;
void Prefs::Open(const std::string&) {}

Audio::Audio(World& world) : world_(world) {}
Audio::~Audio() = default;
void Audio::Update(float) {}

}  // namespace sb
