// Shows the gem balance in a UI text, following the player manager's gem changes while enabled.
// Names fixed by the game's design (keep them letter for letter): GTextGem, m_Format, m_Text.
#pragma once

#include <string>

#include "characters/PlayerEventLink.h"
#include "platform/engine.h"

namespace sb {
class Text;
}

class GTextGem : public PlayerEventFollower {
public:
    GTextGem() : PlayerEventFollower(&PlayerManager::OnGemChange) {}
    std::string m_Format;  // {0} = the balance as decimal text; the bare number when empty

    void UpdateText();

protected:
    void OnCreated() override;
    void Refresh() override { UpdateText(); }

private:
    sb::Text* m_Text = nullptr;
    std::string m_Number;  // scratch, keeps its capacity
};
