// Effect steps that several character variants share: the death burst family and turning an
// effect piece to face the main camera.
// No name in this header is fixed by the game's design: all may be renamed.
#pragma once

#include "platform/engine.h"

class Player;

namespace player_effects {

// Throws `count` pieces of `tmpl` from the character's position: each gets `scale` as its local
// scale, a velocity of `speed` in a random direction and the burst's spin.
void DeathBurst(Player& player, const sb::Template* tmpl, int count, sb::Vector3 scale, float speed);

// Gives the physics body of a thrown piece a random direction at `speed` and the burst's spin.
void Throw(sb::GameObject& piece, sb::Random& random, float speed);

// Turns `t` so that its forward axis points at the main camera (no change without one).
void FaceMainCamera(sb::Transform& t);

}  // namespace player_effects
