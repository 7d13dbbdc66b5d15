// Shows the run's score in a UI text, following the player manager's score changes while enabled.
// Names fixed by the game's design (keep them letter for letter): GTextScore, DEFAULT_FORMAT, m_Format, m_Text.
#pragma once

#include <string>

#include "characters/PlayerEventLink.h"
#include "platform/engine.h"

namespace sb {
class Text;
}

class GTextScore : public PlayerEventFollower {
public:
    GTextScore() : PlayerEventFollower(&PlayerManager::OnScoreChange) {}
    static constexpr const char* DEFAULT_FORMAT = "{0}";
    std::string m_Format;  // composite format, {0} = the score; "{0}" when empty

    void UpdateText();

protected:
    void OnCreated() override;
    void Refresh() override { UpdateText(); }

private:
    sb::Text* m_Text = nullptr;
};
