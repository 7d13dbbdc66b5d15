// A carousel cell that shows one skin's character standing on the store's track. Its animation
// state "Scroll" describes the cell's look along the track from normalised time 0 to 1; the cell
// is frozen at the point where it stands.
// Names fixed by the game's design (keep them letter for letter): PlayerSkinCell, GCarouselViewCell, s_ScrollStateHas,
// player, root, CheckAndSpawnPlayer, RemovePlayer, AnimateToPosition, m_IsApplicationClose, m_Animator.
#pragma once

#include "characters/GCarouselViewCell.h"
#include "platform/engine.h"
#include "platform/engine/animation.h"

class Player;

class PlayerSkinCell : public GCarouselViewCell {
public:
    static inline const int s_ScrollStateHas = sb::Animator::StringToHash("Scroll");

    sb::Ref<sb::GameObject> player;  // the character shown, or none
    sb::Transform* root = nullptr;   // where the character stands; set in the editor

    // Shows the character of skin `index`; a character of that skin already shown stays as it is.
    void CheckAndSpawnPlayer(int index);
    // Gives the character back to the player manager.
    void RemovePlayer();
    void AnimateToPosition(float pos);
    Player* playerComponent() const;

protected:
    void OnCreated() override;
    void OnFirstActive() override { SB_ASSERT(root, "PlayerSkinCell needs root set"); }
    void OnApplicationQuit() override { m_IsApplicationClose = true; }

private:
    sb::Animator* m_Animator = nullptr;
    bool m_IsApplicationClose = false;
};
