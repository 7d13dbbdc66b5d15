// Shows the best score in a UI text, or the score itself while it beats the best.
// Names fixed by the game's design (keep them letter for letter): GTextTrackBest, DEFAULT_FORMAT, m_NormalFormat,
// m_NewFormat, m_Text.
#pragma once

#include <string>

#include "characters/PlayerEventLink.h"
#include "platform/engine.h"

namespace sb {
class Text;
}

class GTextTrackBest : public PlayerEventFollower {
public:
    GTextTrackBest() : PlayerEventFollower(&PlayerManager::OnScoreChange) {}
    static constexpr const char* DEFAULT_FORMAT = "{0}";
    std::string m_NormalFormat;  // {0} = the best; "{0}" when empty
    std::string m_NewFormat;     // {0} = the score beating the best; "{0}" when empty

    void UpdateText();

protected:
    void OnCreated() override;
    void Refresh() override { UpdateText(); }

private:
    sb::Text* m_Text = nullptr;
};
