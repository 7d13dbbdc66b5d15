// Shows the gem balance in a UI text, following the player manager's gem changes while enabled.
#pragma once

#include <string>

#include "characters/PlayerEventLink.h"
#include "platform/engine.h"

namespace sb {
class Text;
}

class GTextGem : public sb::Component {
public:
    std::string m_Format;  // {0} = the balance as decimal text; the bare number when empty

    void UpdateText();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnApplicationQuit() override { m_IsApplicationQuit = true; }

private:
    bool m_IsApplicationQuit = false;
    sb::Text* m_Text = nullptr;
    PlayerEventLink m_Link;
    std::string m_Number;  // scratch, keeps its capacity
};
